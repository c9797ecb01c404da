#include "common/decimal.h"

#include "common/numform.h"

namespace quavis {

namespace {

constexpr uint32_t kDigitLimit = 10000000;  // seven digits: exact as a float
constexpr int kMaxFraction = 10;            // 10^10 is still an exact float

constexpr float kPow10[kMaxFraction + 1] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                            1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Decimal ScanDecimal(const char* b, const char* e) {
  Decimal d;
  const char* p = b;
  if (p != e && (*p == '+' || *p == '-')) d.negative = *p++ == '-';
  uint32_t digits = 0;
  int seen = 0, fraction = 0;
  bool point = false;
  for (; p != e; ++p) {
    if (IsDigit(*p)) {
      digits = digits * 10 + static_cast<uint32_t>(*p - '0');
      if (digits >= kDigitLimit) return d;
      ++seen;
      if (point && ++fraction > kMaxFraction) return d;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      return d;
    }
  }
  if (seen == 0) return d;
  d.digits = digits;
  d.fraction = static_cast<uint8_t>(fraction);
  d.valid = true;
  return d;
}

float DecimalValue(Decimal d) {
  const float v = static_cast<float>(d.digits) / kPow10[d.fraction];
  return d.negative ? -v : v;
}

size_t DecimalForm(Decimal d, char* out) {
  if (d.digits == 0) return 0;
  // The digits from the last, trailing zeros left off.
  char buf[8];
  char* first = buf + sizeof buf;
  int n = 0, zeros = 0;
  for (uint32_t q = d.digits; q != 0; q /= 10, ++n) {
    const char c = static_cast<char>('0' + q % 10);
    if (c == '0' && first == buf + sizeof buf) {
      ++zeros;
    } else {
      *--first = c;
    }
  }
  const int first_exp = n - 1 - d.fraction;
  // Seven digits or fewer in this range survive the rounding to a float and
  // back (checked for every one of them by `make verify`).
  if (first_exp < -1 || first_exp > 6) return 0;
  return LayoutNumber(d.negative, first, n - zeros, first_exp, out);
}

}  // namespace quavis
