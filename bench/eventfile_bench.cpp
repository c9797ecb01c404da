// Reader throughput over event files in the page cache.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "common/eventfile.h"
#include "common/month_table.h"

namespace {

namespace fs = std::filesystem;

// A month of catalog-like records: two-digit day, HHMM, magnitudes of two
// decimals, positions of three.
struct ScratchFile {
  fs::path dir, file;
  ~ScratchFile() {
    // With an error_code a failed removal is reported in ec instead of thrown; an exception
    // leaving a destructor would end the program.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Google Benchmark may call a benchmark function several times while it settles the iteration
// count. The function-local static writes the file on the first call only, and its destructor
// removes the directory at exit.
const fs::path& SyntheticFile() {
  static const ScratchFile scratch = [] {
    std::string dir = (fs::temp_directory_path() / "quavis-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) std::abort();
    const fs::path file = fs::path(dir) / "EQBENCH.DAT";
    std::string error;
    quavis::Failure failure;
    auto writer = quavis::EventWriter::Open(file, &failure, quavis::EventWriter::Sync::kOnClose);
    if (!writer) std::abort();
    // The fixed seed gives runs with the same standard library the same records, so their timings
    // compare.
    std::mt19937 rng(1994);
    // Drawn as integers and scaled below: lon 118250 becomes -118.25 and mag 455 becomes 4.55.
    std::uniform_int_distribution<int> day(1, 31), hhmm(0, 2359), mag(0, 730), lon(113000, 125000),
        lat(32000, 42500);
    char d[8], t[8];
    for (int i = 0; i < 3'000'000; ++i) {
      std::snprintf(d, sizeof d, "%02d", day(rng));
      std::snprintf(t, sizeof t, "%04d", hhmm(rng));
      writer->Write({d, t, static_cast<float>(mag(rng) / 100.0),
                     static_cast<float>(-lon(rng) / 1000.0), static_cast<float>(lat(rng) / 1000.0)},
                    &error);
    }
    writer->Close(&error);
    // Returned as a prvalue, so the static is built in place; the destructor of a temporary copy
    // would delete the directory at once.
    return ScratchFile{dir, file};
  }();
  return scratch.file;
}

// Adds to *sum without clearing it and returns the number of records. A file that does not open
// counts 0, and the loop ends at the first result other than a record.
long ReadAll(const fs::path& file, double* sum) {
  std::string error;
  auto reader = quavis::EventReader::Open(file, &error);
  if (!reader) return 0;
  quavis::EventRecord r;
  long n = 0;
  while (reader->Next(r) == quavis::ReadResult::kRecord) {
    *sum += r.magnitude + r.longitude + r.latitude + static_cast<double>(r.day.size());
    ++n;
  }
  return n;
}

void BM_ReadSynthetic(benchmark::State& state) {
  // Fetched before the timed loop, so writing the file is not measured.
  const fs::path& file = SyntheticFile();
  const auto bytes = static_cast<int64_t>(fs::file_size(file));
  long records = 0;
  for (auto _ : state) {
    double sum = 0;
    records = ReadAll(file, &sum);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_ReadSynthetic)->Unit(benchmark::kMillisecond);

// Every month of the bundled installation directory, as ALL plays them.
void BM_ReadBundledAll(benchmark::State& state) {
  const fs::path data = fs::path(QUAVIS_SOURCE_DIR) / "data";
  int64_t bytes = 0;
  long records = 0;
  for (auto _ : state) {
    // Reset on each pass, so that after the loop they hold the totals of one pass, to be
    // multiplied by the iterations.
    bytes = 0;
    records = 0;
    double sum = 0;
    for (const quavis::Month& m : quavis::MonthTable()) {
      const fs::path file = data / ("EQ" + std::string(m.code) + ".DAT");
      records += ReadAll(file, &sum);
      std::error_code ec;
      bytes += static_cast<int64_t>(fs::file_size(file, ec));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_ReadBundledAll)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
