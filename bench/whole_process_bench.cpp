// The programs as whole processes, from start to exit, each run paired with
// an empty program built with the same flags (these machines are noisy: the
// ratio of each pair is what to read). Counters: median_ms and median_x
// (the median of the pairs' ratios), peak_MiB (the largest resident size).
// The maps of events are also paired with GMT drawing the same events
// (bench/gmt_map.h) where it is installed (`make bench-deps`): gmt_ms and
// gmt_x, the median of those ratios. The imported catalog plays also
// sixteen times over (each month's records repeated) and on two cores.
//
//   bench_whole_process_bench [--catalog=FILE] [--programs=DIR]
//
// QUAVIS_CATALOG=FILE stands for --catalog; --programs times the quavis of
// another build (an older one, to compare), with this build's importer and
// empty program.
// The catalog (ComCat CSV) is imported by the real importer into a scratch
// home, for ALL over a full catalog. With DISPLAY set, the window is timed
// too, against the same run headless.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "bench/catalog_main.h"
#include "bench/gmt_map.h"
#include "bench/scratch_dir.h"

extern char** environ;

namespace quavis {
namespace {

namespace fs = std::filesystem;

std::string g_catalog;
// The programs timed: this build's, or another's given with --programs=DIR.
fs::path g_programs = QUAVIS_BINARY_DIR;
const fs::path kBin = QUAVIS_BINARY_DIR;
const fs::path kBundled = fs::path(QUAVIS_SOURCE_DIR) / "data";

struct Finished {
  double seconds = 0;
  long peak_kib = 0;
  int status = -1;
};

// With cpus, the program runs on those processors only (as under taskset).
Finished RunOnce(const std::vector<std::string>& args, const std::vector<int>& cpus = {}) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Finished f;
  // The child inherits this thread's affinity: set it around the spawn.
  cpu_set_t before;
  const bool pin = !cpus.empty() && sched_getaffinity(0, sizeof before, &before) == 0;
  if (pin) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  if (pin) sched_setaffinity(0, sizeof before, &before);
  if (spawned == 0) {
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.peak_kib = usage.ru_maxrss;
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return f;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Runs a and b in turn, one pair an iteration, and GMT after them when
// given; the time is a's, a on cpus when given.
void Paired(benchmark::State& state, const std::vector<std::string>& a,
            const std::vector<std::string>& b,
            const std::optional<std::vector<std::string>>& gmt = std::nullopt,
            const std::vector<int>& cpus = {}) {
  std::vector<double> times, ratios, gmt_times, gmt_ratios;
  long peak = 0;
  for (auto _ : state) {
    const Finished x = RunOnce(a, cpus);
    const Finished y = RunOnce(b);
    if (x.status != 0 || y.status != 0) {
      state.SkipWithError(("exit status " + std::to_string(x.status) + " of " + a[0]).c_str());
      return;
    }
    state.SetIterationTime(x.seconds);
    times.push_back(x.seconds);
    ratios.push_back(x.seconds / y.seconds);
    peak = std::max(peak, x.peak_kib);
    if (gmt) {
      const Finished g = RunOnce(*gmt);
      if (g.status != 0) {
        state.SkipWithError("GMT failed (is ghostscript there? make bench-deps)");
        return;
      }
      gmt_times.push_back(g.seconds);
      gmt_ratios.push_back(x.seconds / g.seconds);
    }
  }
  state.counters["median_ms"] = Median(times) * 1e3;
  state.counters["median_x"] = Median(ratios);
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
  if (gmt) {
    state.counters["gmt_ms"] = Median(gmt_times) * 1e3;
    state.counters["gmt_x"] = Median(gmt_ratios);
  }
}

std::vector<std::string> Empty() { return {(kBin / "empty_program").string()}; }

std::vector<std::string> Viewer(const fs::path& home, const std::string& keys, bool headless,
                                std::vector<std::string> more = {}) {
  std::vector<std::string> args = {(g_programs / "quavis").string(), "--home", home.string(),
                                   "--keys", keys};
  if (headless) args.push_back("--headless");
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

ScratchDir& Scratch() {
  static ScratchDir dir("quavis-process-");
  return dir;
}

std::vector<fs::path> MonthFiles(const fs::path& home) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(home)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("EQ") && name.ends_with(".DAT")) files.push_back(entry.path());
  }
  return files;
}

// GMT's map of the events of months, once for each name.
std::optional<std::vector<std::string>> Gmt(const std::string& name,
                                            const std::vector<fs::path>& months) {
  return GmtMapCommand(Scratch().path() / ("gmt-" + name), months);
}

// The catalog imported by seisin into a home of its own; with below_five,
// only its events under magnitude 5, whose playback never pauses.
std::optional<fs::path> ImportedHome(bool below_five) {
  if (g_catalog.empty()) return std::nullopt;
  const fs::path home = Scratch().path() / (below_five ? "below-five" : "full");
  if (fs::exists(home)) return home;
  fs::create_directories(home);
  std::string catalog = g_catalog;
  if (below_five) {
    catalog = (Scratch().path() / "below-five.csv").string();
    std::ifstream in(g_catalog);
    std::ofstream out(catalog);
    std::string line;
    std::getline(in, line);
    out << line << '\n';
    while (std::getline(in, line)) {
      // time,latitude,longitude,depth_km,magnitude,...
      size_t field = 0, start = 0;
      for (int i = 0; i < 4 && (field = line.find(',', start)) != std::string::npos; ++i) {
        start = field + 1;
      }
      if (std::strtod(line.c_str() + start, nullptr) < 5) out << line << '\n';
    }
  }
  const Finished f =
      RunOnce({(kBin / "seisin").string(), "--import", catalog, "--home", home.string()});
  if (f.status != 0) {
    std::cerr << "import of " << catalog << " failed\n";
    std::exit(1);
  }
  return home;
}

void BM_StartToExit(benchmark::State& state) {
  Paired(state, Viewer(kBundled, "QQ", true), Empty());
}
BENCHMARK(BM_StartToExit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_OneMonthToPng(benchmark::State& state) {
  const std::string png = (Scratch().path() / "month.png").string();
  Paired(state, Viewer(kBundled, "ACEFJAN94\\r", true, {"--png", png}), Empty(),
         Gmt("month", {kBundled / "EQJAN94.DAT"}));
}
BENCHMARK(BM_OneMonthToPng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_AllBundled(benchmark::State& state) {
  Paired(state, Viewer(kBundled, "ACEFALL\\r", true), Empty());
}
BENCHMARK(BM_AllBundled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_AllImportedCatalog(benchmark::State& state) {
  const auto home = ImportedHome(false);
  if (!home) {
    state.SkipWithError("no catalog: pass --catalog=FILE or set QUAVIS_CATALOG");
    return;
  }
  Paired(state, Viewer(*home, "ACEFALL\\r", true), Empty(), Gmt("all", MonthFiles(*home)));
}
BENCHMARK(BM_AllImportedCatalog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The same on two processors (a smaller machine), against GMT on all.
void BM_AllImportedCatalogTwoCores(benchmark::State& state) {
  const auto home = ImportedHome(false);
  if (!home) {
    state.SkipWithError("no catalog: pass --catalog=FILE or set QUAVIS_CATALOG");
    return;
  }
  Paired(state, Viewer(*home, "ACEFALL\\r", true), Empty(), Gmt("all", MonthFiles(*home)), {0, 1});
}
BENCHMARK(BM_AllImportedCatalogTwoCores)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// Sixteen times the catalog: each month file holds its records sixteen
// times over; against GMT drawing the catalog once.
void BM_AllImportedCatalogSixteenTimes(benchmark::State& state) {
  const auto home = ImportedHome(false);
  if (!home) {
    state.SkipWithError("no catalog: pass --catalog=FILE or set QUAVIS_CATALOG");
    return;
  }
  const fs::path big = Scratch().path() / "sixteen";
  if (!fs::exists(big)) {
    fs::create_directories(big);
    for (const fs::path& month : MonthFiles(*home)) {
      std::ifstream in(month, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      std::ofstream out(big / month.filename(), std::ios::binary);
      for (int i = 0; i < 16; ++i) out << bytes;
    }
  }
  Paired(state, Viewer(big, "ACEFALL\\r", true), Empty(), Gmt("all", MonthFiles(*home)));
}
BENCHMARK(BM_AllImportedCatalogSixteenTimes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// EQ starts seisin, which quits on the file name Q and starts the viewer.
void BM_HandOverAndBack(benchmark::State& state) {
  Paired(state, Viewer(kBundled, "EQq\\rY", true), Empty());
}
BENCHMARK(BM_HandOverAndBack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

void BM_WindowMenu(benchmark::State& state) {
  if (!HaveDisplay()) {
    state.SkipWithError("no DISPLAY");
    return;
  }
  Paired(state, Viewer(kBundled, "QQ", false), Empty());
}
BENCHMARK(BM_WindowMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Nonstop playback with the window open against the same run headless
// (median_x is window / headless).
void BM_WindowAllAgainstHeadless(benchmark::State& state) {
  if (!HaveDisplay()) {
    state.SkipWithError("no DISPLAY");
    return;
  }
  const auto home = ImportedHome(true);
  if (!home) {
    state.SkipWithError("no catalog: pass --catalog=FILE or set QUAVIS_CATALOG");
    return;
  }
  Paired(state, Viewer(*home, "ACEFALL\\rQ", false), Viewer(*home, "ACEFALL\\rQ", true));
}
BENCHMARK(BM_WindowAllAgainstHeadless)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
}  // namespace quavis

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--programs=", 11) == 0) {
      quavis::g_programs = argv[i] + 11;
    } else {
      args.push_back(argv[i]);
    }
  }
  return quavis::RunBenchmarksWithCatalog(static_cast<int>(args.size()), args.data(),
                                          &quavis::g_catalog);
}
