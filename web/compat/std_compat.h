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
  const char* spec = fmt == chars_format::scientific ? "%.*e"
                     : fmt == chars_format::fixed    ? "%.*f"
                     : fmt == chars_format::hex      ? "%.*a"
                                                     : "%.*g";
  const int n = snprintf(buf, sizeof buf, spec, precision, value);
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
  if (p != last && *p == '-') ++p;
  auto word = [&](const char* w) {
    const size_t n = strlen(w);
    if (static_cast<size_t>(last - p) < n) return false;
    for (size_t i = 0; i < n; ++i) {
      if ((p[i] | 0x20) != w[i]) return false;
    }
    return true;
  };
  bool numeric = false, nonzero = false;
  if (word("infinity")) {
    p += 8;
  } else if (word("inf") || word("nan")) {
    p += 3;
  } else {
    size_t digits = 0;
    for (; p != last && digit(*p); ++p, ++digits) nonzero |= *p != '0';
    if (p != last && *p == '.') {
      for (++p; p != last && digit(*p); ++p, ++digits) nonzero |= *p != '0';
    }
    if (digits == 0) return {first, errc::invalid_argument};
    numeric = true;
    if (p != last && (*p == 'e' || *p == 'E')) {
      const char* q = p + 1;
      if (q != last && (*q == '+' || *q == '-')) ++q;
      if (q != last && digit(*q)) {
        while (q != last && digit(*q)) ++q;
        p = q;
      }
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
