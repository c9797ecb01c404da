// Prints the numeric print form, the number-reply parse and the bare float
// parse of a fixed set of over a million values and texts, one a line. Built
// natively and for the web; the web test compares the two outputs, which
// proves that the web build's number compatibility gives the same digits.

#include <bit>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/numform.h"

namespace {

uint64_t g_state = 0x9E3779B97F4A7C15ull;

uint64_t Next() {
  uint64_t z = (g_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

// Both ways to the print form: the direct one for the magnitudes data
// files hold, and the one by decimal conversion that takes the rest.
void Form(float v) {
  char by_conversion[quavis::kNumberFormMax];
  const size_t n = quavis::FormatNumberByConversion(v, by_conversion);
  std::printf("F %08" PRIx32 " [%s] [%.*s]\n", std::bit_cast<uint32_t>(v),
              quavis::FormatNumber(v).c_str(), static_cast<int>(n), by_conversion);
}

void Parse(const std::string& s) {
  const auto reply = quavis::ParseNumberReply(s);
  float value = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  // By name: the two libraries number the error codes differently.
  const char* ec = r.ec == std::errc()                      ? "ok"
                   : r.ec == std::errc::invalid_argument    ? "invalid"
                   : r.ec == std::errc::result_out_of_range ? "range"
                                                            : "other";
  std::printf("P [%s] %s%08" PRIx32 " %s %d %08" PRIx32 "\n", s.c_str(), reply ? "" : "none ",
              reply ? std::bit_cast<uint32_t>(*reply) : 0u, ec, static_cast<int>(r.ptr - s.data()),
              std::bit_cast<uint32_t>(value));
}

std::string Digits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + Below(10));
  return s;
}

// A decimal text as a user or a catalog writes one, now and then with the
// slips a reply can have.
std::string RandomText() {
  std::string s;
  if (Below(4) == 0) s += Below(2) ? '-' : '+';
  s += Digits(Below(9));
  if (Below(2)) s += '.' + Digits(Below(9));
  if (Below(3) == 0) {
    s += "eEdD"[Below(4)];
    if (Below(2)) s += Below(2) ? '-' : '+';
    s += std::to_string(Below(3) ? Below(50) : 30 + Below(20));
  }
  switch (Below(12)) {
    case 0:
      s = " " + s;
      break;
    case 1:
      s += "  ";
      break;
    case 2:
      s += "x";
      break;
    case 3:
      s += "e";
      break;
    default:
      break;
  }
  return s;
}

}  // namespace

int main() {
  // Every kind of single-precision value, by its bits.
  for (int i = 0; i < 400000; ++i) {
    const float v = std::bit_cast<float>(static_cast<uint32_t>(Next()));
    if (std::isfinite(v)) Form(v);
  }
  // Values as catalogs hold them: a few decimals of magnitudes and degrees.
  for (int i = 0; i < 200000; ++i) {
    const int scale = Below(6);
    const float v = static_cast<float>(static_cast<int>(Next() % 4000000) - 2000000) /
                    static_cast<float>(std::pow(10.0, scale));
    Form(v);
  }
  // Ties at the seventh digit and exact binary fractions.
  for (int i = 0; i < 100000; ++i) {
    const int mantissa = Below(1 << 24);  // two statements: argument order is unspecified
    Form(std::ldexp(static_cast<float>(mantissa), Below(60) - 40));
    Form(static_cast<float>(1000000 + Below(9000000)) + 0.5f);
  }
  // Texts: the forms printed above read back, and typed numbers.
  for (int i = 0; i < 200000; ++i) {
    Parse(quavis::FormatNumber(std::bit_cast<float>(static_cast<uint32_t>(Next()) & 0x7F7FFFFF)));
  }
  for (int i = 0; i < 200000; ++i) Parse(RandomText());
  // The edges of the range: smallest and largest floats and just beyond.
  for (int e = -50; e <= 40; ++e) {
    for (const char* m : {"1", "1.1754942", "1.4012984", "0.7", "3.4028234", "3.4028236", "9.9"}) {
      Parse(std::string(m) + "e" + std::to_string(e));
    }
  }
  return 0;
}
