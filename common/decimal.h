#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quavis {

// A plain decimal as written in a data file: sign, at most seven digits once
// leading zeros are dropped, and a point with at most ten digits after it
// ("-118.3833", "3.46", ".5"). Values of this shape are read and printed
// from their digits, without a general conversion.
struct Decimal {
  uint32_t digits = 0;   // the digits as one integer, below 10^7
  uint8_t fraction = 0;  // how many of them follow the point
  bool negative = false;
  bool valid = false;  // the text had this shape

  bool operator==(const Decimal&) const = default;
};

// The text [b, e) as a Decimal; valid is false for any other shape.
Decimal ScanDecimal(const char* b, const char* e);

// The single-precision value nearest the decimal, as from_chars gives it:
// digits and 10^fraction are both exact floats, so one division rounds once.
float DecimalValue(Decimal d);

// The numeric print form of DecimalValue(d), made from the digits, into out
// (kNumberFormMax bytes); returns its length, or 0 where the digits do not
// decide it (zero, and values outside 0.1 <= |v| < 10^7).
size_t DecimalForm(Decimal d, char* out);

// A whole decimal number as from_chars reads it, finite; a leading '+' is
// allowed.
template <typename T>
std::optional<T> ParseFinite(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  T value{};
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;  // "nan", "inf"
  return value;
}

}  // namespace quavis
