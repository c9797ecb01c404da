#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/decimal.h"
#include "import/catalog_event.h"

namespace quavis {

std::string_view Trim(std::string_view s);
std::string Lower(std::string_view s);

// ISO 8601: YYYY-MM-DD[T ]HH:MM[:SS[.fff]][Z|+HH:MM|-HH:MM|+HHMM]; an offset
// of at most 14:00 either way is taken back to UTC, seconds are dropped.
std::optional<UtcMinute> ParseIsoTime(std::string_view s);

// The same time to the millisecond since 1970 (negative before); a leap
// second stays in its minute.
std::optional<int64_t> ParseIsoMilliseconds(std::string_view s);

// Milliseconds since 1970 (negative before), seconds dropped.
std::optional<UtcMinute> FromUnixMilliseconds(int64_t ms);

// Milliseconds since 1970 given as a number with a fraction, rounded down;
// nothing unless finite and within the years FromUnixMilliseconds takes.
std::optional<int64_t> FlooredUnixMilliseconds(double ms);

// The longest value a catalog field may hold, white space around it aside;
// a longer one does not read, in every format alike.
inline constexpr size_t kMaxValue = 256;

// A whole decimal number, finite, of at most kMaxValue characters; a
// leading '+' is allowed.
template <typename T>
std::optional<T> ParseDecimal(std::string_view s) {
  if (s.size() > kMaxValue) return std::nullopt;
  return ParseFinite<T>(s);
}

// Latitude and longitude in range.
bool IsPosition(float latitude, float longitude);

// The type of an event that is an earthquake: none given, or "earthquake".
bool IsEarthquakeType(std::string_view type);

}  // namespace quavis
