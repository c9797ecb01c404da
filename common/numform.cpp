/*
 * Turns single-precision values into the numeric print form and typed replies back into values.
 * Formatting looks at the exponent bits first: middling magnitudes get their seven digits from
 * exact integer arithmetic, while the rest, along with zero, infinities and NaN, take the
 * std::to_chars route. For finite nonzero values both routes end in digits without trailing zeros
 * plus the exponent of the first digit, and one layout routine chooses between plain and exponent
 * notation. Parsing is separate and checks the shape of a reply before std::from_chars converts
 * it.
 */
#include "common/numform.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace quavis {

// Plain notation is kept while at most seven digits stand before the point and at most seven after
// it. Digits 125 with first_exp 1 give e = -1 and print as 12.5; digit 5 with first_exp -3 prints
// as .005, with no zero before the point; digit 1 with first_exp 7 would need eight digits and
// prints as 1E+07. No terminator is written.
size_t LayoutNumber(bool negative, const char* digits, int n, int first_exp, char* out) {
  char* p = out;
  *p++ = negative ? '-' : ' ';
  const int e = first_exp - (n - 1);  // value = digits * 10^e
  if (e >= 0 && n + e <= 7) {
    p = std::copy(digits, digits + n, p);
    p = std::fill_n(p, e, '0');
  } else if (e >= -7 && e <= -1 && n + e > 0) {
    p = std::copy(digits, digits + n + e, p);
    *p++ = '.';
    p = std::copy(digits + n + e, digits + n, p);
  } else if (e >= -7 && e <= -1) {
    *p++ = '.';
    p = std::fill_n(p, -(n + e), '0');
    p = std::copy(digits, digits + n, p);
  } else {
    *p++ = digits[0];
    if (n > 1) {
      *p++ = '.';
      p = std::copy(digits + 1, digits + n, p);
    }
    *p++ = 'E';
    *p++ = first_exp < 0 ? '-' : '+';
    const int a = std::abs(first_exp);
    if (a >= 100) *p++ = static_cast<char>('0' + a / 100);
    *p++ = static_cast<char>('0' + a / 10 % 10);
    *p++ = static_cast<char>('0' + a % 10);
  }
  *p++ = ' ';
  return static_cast<size_t>(p - out);
}

namespace {

// Zero, infinities and NaN; 0 for any other value.
size_t FormatSpecial(float value, char* out) {
  // Negative zero is caught here too and prints without a minus, since -0.0 < 0 is false.
  if (value != 0 && std::isfinite(value)) return 0;
  const std::string_view word = value == 0 ? "0" : (std::isnan(value) ? "NaN" : "Inf");
  char* p = out;
  *p++ = value < 0 ? '-' : ' ';
  p = std::copy(word.begin(), word.end(), p);
  *p++ = ' ';
  return static_cast<size_t>(p - out);
}

// The value's binary exponents that the direct path takes: 2^-20 <= |v| < 2^23.
constexpr int kDirectLowExponent = 127 - 20;
// Both bounds are biased exponents, the upper one exclusive, so zero and subnormals (0) and
// infinities and NaN (255) stay off the direct path.
constexpr int kDirectHighExponent = 127 + 23;

constexpr uint64_t kPow10[] = {
    1,           10,           100,           1000,           10000,
    100000,      1000000,      10000000,      100000000,      1000000000,
    10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000};

// Seven significant digits of m * 2^-shift, rounded half to even as an
// exact decimal conversion rounds: the value times a power of ten in exact
// integer arithmetic, with the bits shifted out deciding the rounding.
size_t FormatDirect(bool negative, uint32_t m, int shift, int binary_exponent, char* out) {
  using u128 = unsigned __int128;
  // log10(2) a little low, so the estimate is the exponent or one below.
  int first_exp = (binary_exponent * 1233) >> 12;
  // m is below 2^24 and the power at most 10^13, so the product can outgrow 64 bits.
  u128 scaled;
  uint64_t q;
  for (;;) {
    const int k = 6 - first_exp;  // 0 <= k <= 13 in this range
    scaled = static_cast<u128>(m) * kPow10[k];
    q = static_cast<uint64_t>(scaled >> shift);
    // Corrects the estimate: 12.5 starts with first_exp 0 and q = 12500000, so first_exp becomes 1
    // and the next pass gives 1250000.
    if (q >= 10000000) {
      ++first_exp;
    } else if (q < 1000000) {
      --first_exp;
    } else {
      break;
    }
  }
  if (shift > 0) {
    const u128 mask = (static_cast<u128>(1) << shift) - 1;
    const u128 rest = scaled & mask, half = static_cast<u128>(1) << (shift - 1);
    // A tie goes to the even digit: 2097152.5 gives 2097152, but 2097153.5 gives 2097154.
    if (rest > half || (rest == half && (q & 1))) ++q;
  }
  // Rounding can carry into an eighth digit. The float nearest 0.01 lies just below it: 9999999
  // rounds up to 10000000, becomes 1000000 with the exponent one higher, and prints as .01.
  if (q == 10000000) {
    q = 1000000;
    ++first_exp;
  }
  char digits[7];
  for (int i = 6; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + q % 10);
    q /= 10;
  }
  int n = 7;
  while (n > 1 && digits[n - 1] == '0') --n;
  return LayoutNumber(negative, digits, n, first_exp, out);
}

}  // namespace

size_t FormatNumberByConversion(float value, char* out) {
  if (const size_t n = FormatSpecial(value, out)) return n;
  // Seven significant digits of the single-precision value.
  char buf[32];
  // Six places after the point make seven digits. The last byte of buf is held back for the
  // terminator that the scan and atoi rely on.
  const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(static_cast<double>(value)),
                                 std::chars_format::scientific, 6);
  *res.ptr = '\0';
  char digits[8];
  int n = 0;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p) {
    if (*p != '.' && n < 7) digits[n++] = *p;
  }
  const int first_exp = std::atoi(p + 1);
  while (n > 1 && digits[n - 1] == '0') --n;
  return LayoutNumber(value < 0, digits, n, first_exp, out);
}

size_t FormatNumber(float value, char* out) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  if (biased < kDirectLowExponent || biased >= kDirectHighExponent) {
    return FormatNumberByConversion(value, out);
  }
  // The implied leading one may be set without a test because no subnormal gets this far.
  const uint32_t m = (bits & 0x7FFFFF) | 0x800000;  // value = m * 2^(biased - 150)
  return FormatDirect(bits >> 31, m, 150 - biased, biased - 127, out);
}

std::string FormatNumber(float value) {
  char buf[kNumberFormMax];
  return std::string(buf, FormatNumber(value, buf));
}

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<float> ParseNumberReply(std::string_view reply) {
  const std::string_view s = Trim(reply);
  if (s.empty()) return 0.0f;
  // Check the shape first: from_chars alone would take "inf" or a prefix.
  std::string text;
  // digits counts both sides of the point, so "5." and ".5" pass while a lone sign or point is
  // refused.
  size_t k = 0, digits = 0;
  if (s[k] == '+' || s[k] == '-') text += s[k++];
  for (; k < s.size() && IsDigit(s[k]); ++k, ++digits) text += s[k];
  if (k < s.size() && s[k] == '.') {
    for (text += s[k++]; k < s.size() && IsDigit(s[k]); ++k, ++digits) text += s[k];
  }
  if (digits == 0) return std::nullopt;
  if (k < s.size() && (s[k] == 'E' || s[k] == 'e' || s[k] == 'D' || s[k] == 'd')) {
    // from_chars does not know a D exponent, so the copy gets an e instead.
    text += 'e';
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) text += s[k++];
    size_t exponent_digits = 0;
    for (; k < s.size() && IsDigit(s[k]); ++k, ++exponent_digits) text += s[k];
    if (exponent_digits == 0) return std::nullopt;
  }
  if (k != s.size()) return std::nullopt;
  const char* b = text.data();
  // from_chars takes a leading minus but not a plus.
  if (*b == '+') ++b;
  float value = 0;
  const auto r = std::from_chars(b, text.data() + text.size(), value);
  // Out of range covers both directions, and the sign of the exponent tells them apart: 1E-60
  // reads as 0, 1E60 is refused.
  if (r.ec != std::errc() || !std::isfinite(value)) {
    // Below the smallest single-precision value reads as 0; above it, no.
    if (r.ec == std::errc::result_out_of_range && text.find("e-") != std::string::npos) {
      return 0.0f;
    }
    return std::nullopt;
  }
  return value;
}

}  // namespace quavis
