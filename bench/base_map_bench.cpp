// The base map of the whole state: outline and ocean fill.
#include <benchmark/benchmark.h>

#include "backends/headless.h"
#include "bench/bench_host.h"
#include "common/console.h"
#include "viewer/shell/base_map.h"
#include "viewer/shell/shell_state.h"

namespace quavis {
namespace {

// The AC view as the area prompt leaves it for the base map.
void AllOfCalifornia(Console& con) {
  con.ClearViewPort();
  con.SetWorldWindow(-125, 42.5f, -113, 32);
  con.DrawLine({-124.207f, 41.996f}, {-124.207f, 42.5f}, 3);
  con.DrawLine({-117.125f, 32.531f}, {-117, 32}, 3);
}

void BM_DrawBaseMapAllOfCalifornia(benchmark::State& state) {
  HeadlessBackend backend("");
  ExecHost host = HostAt(".");
  Console con(backend, host);
  con.SetViewPort(1, 33, 638, 478, 14);
  const ShellState shell;
  for (auto _ : state) {
    state.PauseTiming();
    AllOfCalifornia(con);
    state.ResumeTiming();
    DrawBaseMap(con, shell);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawBaseMapAllOfCalifornia)->Unit(benchmark::kMicrosecond);

void BM_StateOutlineOnly(benchmark::State& state) {
  HeadlessBackend backend("");
  ExecHost host = HostAt(".");
  Console con(backend, host);
  con.SetViewPort(1, 33, 638, 478, 14);
  ShellState shell;
  shell.guide_view = true;
  AllOfCalifornia(con);
  for (auto _ : state) {
    DrawBaseMap(con, shell);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StateOutlineOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quavis

BENCHMARK_MAIN();
