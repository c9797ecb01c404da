#pragma once

// Fills in what the web toolchain's C++ library lacks, so that the program's
// sources build unchanged: std::bit_cast, and the floating-point to_chars
// (scientific with a precision) and from_chars (float) that the number forms
// use. The web build force-includes this file; the native build never sees
// it. Digits: musl's printf and strtof are exact and round to nearest, as
// the native library is; tests/web/numform_dump.cpp compares the two over a
// million values.

#include <version>

#ifndef __cpp_lib_bit_cast
#include <type_traits>

namespace std {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif

#if defined(__EMSCRIPTEN__) && !defined(__cpp_lib_to_chars)
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

_LIBCPP_BEGIN_NAMESPACE_STD

inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt,
                                int precision) {
  char buf[400];
  const char* format = fmt == chars_format::scientific ? "%.*e"
                       : fmt == chars_format::fixed    ? "%.*f"
                       : fmt == chars_format::hex      ? "%.*a"
                                                       : "%.*g";
  const int n = snprintf(buf, sizeof buf, format, precision, value);
  if (n < 0 || n >= static_cast<int>(sizeof buf) || n > last - first) {
    return {last, errc::value_too_large};
  }
  memcpy(first, buf, static_cast<size_t>(n));
  return {first + n, errc()};
}

// The longest prefix in from_chars' grammar (no sign of its own beyond one
// '-', no spaces, no hex), read by strtof; too large or too small for a
// float is out of range, as the native library reports it.
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  auto word = [&](const char* w) {
    const size_t n = strlen(w);
    if (static_cast<size_t>(last - p) < n) return false;
    for (size_t i = 0; i < n; ++i) {
      if ((p[i] | 0x20) != w[i]) return false;
    }
    return true;
  };
  bool numeric = false, nonzero = false;
  long digits_value = 0;  // the digits as a whole number; -1 once beyond 2^24
  long exponent = 0;      // of ten, to multiply digits_value by
  if (word("infinity")) {
    p += 8;
  } else if (word("inf") || word("nan")) {
    p += 3;
  } else {
    size_t digits = 0;
    auto take = [&](char c) {
      nonzero |= c != '0';
      if (digits_value >= 0) {
        digits_value = digits_value * 10 + (c - '0');
        if (digits_value > (1L << 24)) digits_value = -1;
      }
    };
    for (; p != last && digit(*p); ++p, ++digits) take(*p);
    if (p != last && *p == '.') {
      for (++p; p != last && digit(*p); ++p, ++digits, --exponent) take(*p);
    }
    if (digits == 0) return {first, errc::invalid_argument};
    numeric = true;
    if (p != last && (*p == 'e' || *p == 'E')) {
      const char* q = p + 1;
      const bool down = q != last && *q == '-';
      if (q != last && (*q == '+' || *q == '-')) ++q;
      if (q != last && digit(*q)) {
        long e = 0;
        for (; q != last && digit(*q); ++q) e = std::min(e * 10 + (*q - '0'), 100000L);
        exponent += down ? -e : e;
        p = q;
      }
    }
  }
  // Most texts have few digits: digits and a power of ten that are both
  // exact in a float give the correctly rounded value in one division or
  // product (musl's strtof works in software long double).
  if (numeric && digits_value >= 0) {
    static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                        1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    if (exponent >= -10 && exponent <= 10) {
      const float m = static_cast<float>(digits_value);
      const float v = exponent < 0 ? m / kPowers[-exponent] : m * kPowers[exponent];
      value = negative ? -v : v;
      return {p, errc()};
    }
  }
  char small[64];
  string copy;
  const size_t n = static_cast<size_t>(p - first);
  char* text = small;
  if (n >= sizeof small) {
    copy.assign(first, n);
    text = copy.data();
  } else {
    memcpy(small, first, n);
    small[n] = '\0';
  }
  const float v = strtof(text, nullptr);
  if (numeric && (isinf(v) || (v == 0 && nonzero))) return {p, errc::result_out_of_range};
  value = v;
  return {p, errc()};
}

_LIBCPP_END_NAMESPACE_STD
#endif
