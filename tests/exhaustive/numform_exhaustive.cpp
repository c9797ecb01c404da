// Exhaustive check of the numeric print form: for every single-precision
// value (all 2^32 bit patterns), the direct path and the general decimal
// conversion must give the same text. Run by `make verify`; too long for
// the unit tests.
//
//   verify_numform [THREADS]
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "common/numform.h"

int main(int argc, char** argv) {
  unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 0;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  constexpr uint64_t kAll = uint64_t{1} << 32;
  std::mutex report;
  uint64_t mismatches = 0;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      uint64_t bad = 0;
      const uint64_t begin = kAll * t / threads, end = kAll * (t + 1) / threads;
      for (uint64_t bits = begin; bits < end; ++bits) {
        const float value = std::bit_cast<float>(static_cast<uint32_t>(bits));
        char direct[quavis::kNumberFormMax], general[quavis::kNumberFormMax];
        const size_t a = quavis::FormatNumber(value, direct);
        const size_t b = quavis::FormatNumberByConversion(value, general);
        if (a == b && std::memcmp(direct, general, a) == 0) continue;
        if (++bad <= 5) {
          std::lock_guard<std::mutex> lock(report);
          std::printf("%08x %.9g: \"%.*s\" but \"%.*s\"\n", static_cast<unsigned>(bits),
                      static_cast<double>(value), static_cast<int>(a), direct, static_cast<int>(b),
                      general);
        }
      }
      std::lock_guard<std::mutex> lock(report);
      mismatches += bad;
    });
  }
  for (auto& th : pool) th.join();
  std::printf("%llu values checked on %u threads, %llu forms differ\n",
              static_cast<unsigned long long>(kAll), threads,
              static_cast<unsigned long long>(mismatches));
  return mismatches == 0 ? 0 : 1;
}
