// Exhaustive check of the plain decimals of data files: for every digit
// string below 10^7 with 0 to 10 digits after the point, either sign, the
// value read from the digits must be from_chars' and the print form made
// from the digits that of the general conversion of that value. Run by
// `make verify`; too long for the unit tests.
//
//   verify_decimal [THREADS]
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "common/decimal.h"
#include "common/numform.h"

namespace {

// The decimal's text with the point in place: "118.3833", "0.000500".
size_t Text(uint32_t digits, int fraction, char* out) {
  char d[16];
  int n = std::snprintf(d, sizeof d, "%0*u", fraction + 1, digits);
  size_t k = 0;
  for (int i = 0; i < n; ++i) {
    if (i == n - fraction) out[k++] = '.';
    out[k++] = d[i];
  }
  return k;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 0;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  constexpr uint32_t kDigits = 10000000;
  constexpr int kFractions = 11;
  std::mutex report;
  uint64_t values = 0, from_digits = 0, mismatches = 0;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      uint64_t checked = 0, served = 0, bad = 0;
      for (uint32_t digits = t; digits < kDigits; digits += threads) {
        for (int fraction = 0; fraction < kFractions; ++fraction) {
          char text[24];
          text[0] = '-';
          const size_t n = Text(digits, fraction, text + 1);
          for (const bool negative : {false, true}) {
            const char* b = negative ? text : text + 1;
            const char* e = text + 1 + n;
            ++checked;
            const quavis::Decimal d = quavis::ScanDecimal(b, e);
            float want = 0;
            std::from_chars(text + 1, e, want);
            if (negative) want = -want;
            const float got = quavis::DecimalValue(d);
            char direct[quavis::kNumberFormMax], general[quavis::kNumberFormMax];
            const size_t a = quavis::DecimalForm(d, direct);
            const size_t g = quavis::FormatNumberByConversion(want, general);
            served += a != 0;
            const bool same_form = a == 0 || (a == g && std::memcmp(direct, general, a) == 0);
            if (d.valid && std::memcmp(&got, &want, sizeof got) == 0 && same_form) continue;
            if (++bad <= 5) {
              std::lock_guard<std::mutex> lock(report);
              std::printf("\"%.*s\": %.9g \"%.*s\" but %.9g \"%.*s\"\n", static_cast<int>(e - b), b,
                          static_cast<double>(got), static_cast<int>(a), direct,
                          static_cast<double>(want), static_cast<int>(g), general);
            }
          }
        }
      }
      std::lock_guard<std::mutex> lock(report);
      values += checked;
      from_digits += served;
      mismatches += bad;
    });
  }
  for (auto& th : pool) th.join();
  std::printf("%llu decimals checked on %u threads (%llu printed from their digits), %llu differ\n",
              static_cast<unsigned long long>(values), threads,
              static_cast<unsigned long long>(from_digits),
              static_cast<unsigned long long>(mismatches));
  return mismatches == 0 ? 0 : 1;
}
