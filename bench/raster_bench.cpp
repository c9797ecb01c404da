// Drawing primitives and the viewer's start, on the headless backend.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <random>
#include <string>

#include "backends/headless.h"
#include "bench/bench_host.h"
#include "common/console.h"
#include "viewer/shell/shell.h"

// The program must declare environ itself; the process benchmark passes it on so that the spawned
// viewer sees the same environment.
extern char** environ;

namespace quavis {
namespace {

// One degree of longitude is 637 / 12, about 53 pixels, and one of latitude 445 / 10.5, about 42.
// The border of colour 14 is drawn one pixel outside the view port.
void MapArea(Console& con) {
  con.SetViewPort(1, 33, 638, 478, 14);
  con.SetWorldWindow(-125, 42.5f, -113, 32);
}

void BM_FillWholeMapArea(benchmark::State& state) {
  HeadlessBackend backend("");
  ExecHost host = HostAt(".");
  Console con(backend, host);
  MapArea(con);
  int colour = 1;
  for (auto _ : state) {
    // Alternate colours so every pass repaints the whole area.
    con.FloodFill({-119, 37}, colour, colour);
    colour = colour == 1 ? 2 : 1;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillWholeMapArea)->Unit(benchmark::kMicrosecond);

void BM_ThousandLinesAcross(benchmark::State& state) {
  HeadlessBackend backend("");
  ExecHost host = HostAt(".");
  Console con(backend, host);
  MapArea(con);
  // A fixed seed draws the same lines in every run, so the times of two runs compare.
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> lat(32, 42.5f);
  std::vector<std::pair<Point, Point>> lines;
  // Both ends lie on the window's side edges, so each line crosses the full width.
  for (int i = 0; i < 1000; ++i) lines.push_back({{-125, lat(rng)}, {-113, lat(rng)}});
  for (auto _ : state) {
    for (const auto& [p, q] : lines) con.DrawLine(p, q, 7);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ThousandLinesAcross)->Unit(benchmark::kMicrosecond);

void BM_ThousandSmallCircles(benchmark::State& state) {
  HeadlessBackend backend("");
  ExecHost host = HostAt(".");
  Console con(backend, host);
  MapArea(con);
  std::mt19937 rng(2);
  // Centres stay at least one degree inside the window, and the radius of 0.05 degree is 2.65
  // pixels, rounded to 3, so no circle reaches an edge.
  std::uniform_real_distribution<float> lon(-124, -114), lat(33, 41);
  std::vector<Point> centres;
  for (int i = 0; i < 1000; ++i) centres.push_back({lon(rng), lat(rng)});
  for (auto _ : state) {
    for (const Point& p : centres) con.DrawCircle(p, 0.05f, 9);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ThousandSmallCircles)->Unit(benchmark::kMicrosecond);

void BM_StartToMenuAndExitInProcess(benchmark::State& state) {
  ExecHost host = HostAt(QUAVIS_SOURCE_DIR "/data");
  for (auto _ : state) {
    // A run uses up the scripted keys, so each pass needs its own backend and console, and
    // building them is part of the time.
    HeadlessBackend backend("QQ");
    Console con(backend, host);
    ShellState shell;
    RunToEnd([&] { RunViewer(con, shell); });
  }
}
BENCHMARK(BM_StartToMenuAndExitInProcess)->Unit(benchmark::kMicrosecond);

// The whole process: exec, menu, QQ, exit.
void BM_StartToMenuAndExitProcess(benchmark::State& state) {
  std::string exe = QUAVIS_BINARY_DIR "/quavis";
  // argv needs writable char pointers, so the arguments are strings that outlive the loop.
  std::string a1 = "--headless", a2 = "--keys", a3 = "QQ";
  char* argv[] = {exe.data(), a1.data(), a2.data(), a3.data(), nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start quavis");
      break;
    }
    int st;
    // Waiting here puts the child's whole life into the time and reaps it before the next pass.
    waitpid(pid, &st, 0);
  }
}
BENCHMARK(BM_StartToMenuAndExitProcess)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quavis

BENCHMARK_MAIN();
