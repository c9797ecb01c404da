#include "common/numform.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace quavis {

std::string FormatNumber(float value) {
  std::string out(1, (value < 0) ? '-' : ' ');
  if (value == 0 || !std::isfinite(value)) {
    out += value == 0 ? "0" : (std::isnan(value) ? "NaN" : "Inf");
    out += ' ';
    return out;
  }
  // Seven significant digits of the single-precision value.
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(static_cast<double>(value)),
                                 std::chars_format::scientific, 6);
  *res.ptr = '\0';
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  const int first_exp = std::atoi(p + 1);  // exponent of the first digit
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  const int e = first_exp - (n - 1);  // value = digits * 10^e

  if (e >= 0 && n + e <= 7) {
    out += digits;
    out.append(static_cast<size_t>(e), '0');
  } else if (e >= -7 && e <= -1 && n + e > 0) {
    out += digits.substr(0, static_cast<size_t>(n + e));
    out += '.';
    out += digits.substr(static_cast<size_t>(n + e));
  } else if (e >= -7 && e <= -1) {
    out += '.';
    out.append(static_cast<size_t>(-(n + e)), '0');
    out += digits;
  } else {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out += digits.substr(1);
    }
    char ebuf[16];
    std::snprintf(ebuf, sizeof ebuf, "E%c%02d", first_exp < 0 ? '-' : '+', std::abs(first_exp));
    out += ebuf;
  }
  out += ' ';
  return out;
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
  size_t k = 0, digits = 0;
  if (s[k] == '+' || s[k] == '-') text += s[k++];
  for (; k < s.size() && IsDigit(s[k]); ++k, ++digits) text += s[k];
  if (k < s.size() && s[k] == '.') {
    for (text += s[k++]; k < s.size() && IsDigit(s[k]); ++k, ++digits) text += s[k];
  }
  if (digits == 0) return std::nullopt;
  if (k < s.size() && (s[k] == 'E' || s[k] == 'e' || s[k] == 'D' || s[k] == 'd')) {
    text += 'e';
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) text += s[k++];
    size_t exponent_digits = 0;
    for (; k < s.size() && IsDigit(s[k]); ++k, ++exponent_digits) text += s[k];
    if (exponent_digits == 0) return std::nullopt;
  }
  if (k != s.size()) return std::nullopt;
  const char* b = text.data();
  if (*b == '+') ++b;
  float value = 0;
  const auto r = std::from_chars(b, text.data() + text.size(), value);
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
