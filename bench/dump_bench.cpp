// The screen dumps and the numeric print form: the PNG of a one-month map,
// and the print form of the values a catalog holds, direct and by decimal
// conversion.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "backends/headless.h"
#include "bench/bench_host.h"
#include "common/console.h"
#include "common/numform.h"
#include "common/palette.h"
#include "image/png.h"
#include "viewer/shell/shell.h"

namespace quavis {
namespace {

// The January 1994 map of the bundled data, as --png would write it.
std::vector<uint8_t> MonthMap() {
  HeadlessBackend backend("ACEFJAN94\\r");
  ExecHost host = HostAt(QUAVIS_SOURCE_DIR "/data");
  Console con(backend, host);
  ShellState state;
  RunToEnd([&] { RunViewer(con, state); });
  const uint8_t* px = con.picture().data();
  return std::vector<uint8_t>(px, px + Console::kWidth * Console::kHeight);
}

void BM_PngOfAMonthMap(benchmark::State& state) {
  const std::vector<uint8_t> map = MonthMap();
  size_t size = 0;
  for (auto _ : state) {
    const EncodedFile png = EncodeIndexedPng(map.data(), 640, 480, kPalette);
    size = png.size;
    benchmark::DoNotOptimize(png.bytes.get());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PngOfAMonthMap)->Unit(benchmark::kMicrosecond);

// Longitudes, latitudes and magnitudes with three decimals, as imported.
std::vector<float> CatalogValues() {
  std::mt19937 random(1992);
  std::vector<float> v;
  for (int i = 0; i < 30000; ++i) {
    v.push_back(-125 + static_cast<float>(random() % 12000) / 1000);
    v.push_back(32 + static_cast<float>(random() % 10500) / 1000);
    v.push_back(static_cast<float>(random() % 700) / 100);
  }
  return v;
}

template <size_t (*Form)(float, char*)>
void BM_PrintForm(benchmark::State& state) {
  const std::vector<float> values = CatalogValues();
  char out[kNumberFormMax];
  for (auto _ : state) {
    for (float v : values) benchmark::DoNotOptimize(Form(v, out));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
size_t Direct(float v, char* out) { return FormatNumber(v, out); }
BENCHMARK(BM_PrintForm<Direct>)->Name("BM_PrintFormDirect")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintForm<FormatNumberByConversion>)
    ->Name("BM_PrintFormByConversion")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quavis

BENCHMARK_MAIN();
