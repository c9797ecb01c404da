// Nonstop playback (speed F) over the AC view, headless: events read and drawn
// per second, over the bundled months and over a large catalog.
//
//   bench_playback_bench --catalog=FILE   (or QUAVIS_CATALOG=FILE)
//
// The catalog (time,latitude,longitude,...,magnitude CSV) is imported into the
// monthly files of a scratch home; every row of it also goes into one month
// file, to play the whole catalog at once.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/headless.h"
#include "bench/bench_host.h"
#include "bench/catalog_main.h"
#include "bench/scratch_dir.h"
#include "common/console.h"
#include "common/dospath.h"
#include "common/eventfile.h"
#include "common/month_table.h"
#include "import/import.h"
#include "viewer/events/playback.h"
#include "viewer/shell/shell.h"

namespace quavis {
namespace {

namespace fs = std::filesystem;

std::string g_catalog;

// The records of every month of a home, as ALL would read them.
long CountEvents(const fs::path& home) {
  long n = 0;
  for (const Month& m : MonthTable()) {
    auto reader = EventReader::Open(ResolveDosPath(home, m.file), nullptr);
    if (!reader) continue;
    EventRecord r;
    while (reader->Next(r) == ReadResult::kRecord) ++n;
  }
  return n;
}

// The catalog through the importer, into the monthly files of a home.
const ScratchDir* ImportedHome() {
  static std::optional<ScratchDir> home;
  static bool made = false;
  if (!std::exchange(made, true) && !g_catalog.empty()) {
    const ScratchDir* h = &home.emplace("quavis-playback-");
    const auto result = ImportCatalog(h->path(), g_catalog, std::nullopt);
    if (result.failure != ImportResult::Failure::kNone) {
      std::cerr << "import failed: " << result.error << "\n";
      std::exit(1);
    }
  }
  return home ? &*home : nullptr;
}

// Every row of the catalog in one file, EQJAN94.DAT, in catalog order.
const ScratchDir* OneMonthHome() {
  static std::optional<ScratchDir> home;
  static bool made = false;
  if (!std::exchange(made, true) && !g_catalog.empty()) {
    const ScratchDir* h = &home.emplace("quavis-playback-");
    std::string error;
    Failure failure;
    auto writer =
        EventWriter::Open(h->path() / "EQJAN94.DAT", &failure, EventWriter::Sync::kOnClose);
    std::ifstream in(g_catalog);
    if (!writer || !in) std::exit(1);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
      // time,latitude,longitude,depth_km,magnitude,...
      std::vector<std::string> f;
      size_t start = 0;
      for (size_t comma; f.size() < 5 && (comma = line.find(',', start)) != std::string::npos;
           start = comma + 1) {
        f.push_back(line.substr(start, comma - start));
      }
      if (f.size() < 5 || f[0].size() < 16 || f[4].empty()) continue;
      const std::string day = f[0].substr(8, 2);
      const std::string time = f[0].substr(11, 2) + f[0].substr(14, 2);
      writer->Write({day, time, std::strtof(f[4].c_str(), nullptr),
                     std::strtof(f[2].c_str(), nullptr), std::strtof(f[1].c_str(), nullptr)},
                    &error);
    }
    writer->Close(&error);
  }
  return home ? &*home : nullptr;
}

// PlotEvents as the command bar calls it over the AC view, answering F and
// the month from a script.
void Play(benchmark::State& state, const fs::path& home, const char* keys) {
  const long events = CountEvents(home);
  ExecHost host = HostAt(home);
  for (auto _ : state) {
    state.PauseTiming();
    auto backend = std::make_unique<HeadlessBackend>(keys);
    auto con = std::make_unique<Console>(*backend, host);
    SetMapArea(*con);
    con->SetWorldWindow(-125, 42.5f, -113, 32);
    std::string reply;
    state.ResumeTiming();
    PlotEvents(*con, reply);
    benchmark::DoNotOptimize(con->picture().data());
    state.PauseTiming();
    con.reset();
    backend.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * events);
  state.counters["events"] = static_cast<double>(events);
}

void BM_PlayBundledAll(benchmark::State& state) {
  Play(state, fs::path(QUAVIS_SOURCE_DIR) / "data", "FALL\r");
}
BENCHMARK(BM_PlayBundledAll)->Unit(benchmark::kMillisecond);

void BM_PlayImportedCatalogAll(benchmark::State& state) {
  const ScratchDir* home = ImportedHome();
  if (!home) {
    state.SkipWithError("no catalog: pass --catalog=FILE or set QUAVIS_CATALOG");
    return;
  }
  Play(state, home->path(), "FALL\r");
}
BENCHMARK(BM_PlayImportedCatalogAll)->Unit(benchmark::kMillisecond);

void BM_PlayWholeCatalogAsOneMonth(benchmark::State& state) {
  const ScratchDir* home = OneMonthHome();
  if (!home) {
    state.SkipWithError("no catalog: pass --catalog=FILE or set QUAVIS_CATALOG");
    return;
  }
  Play(state, home->path(), "FJAN94\r");
}
BENCHMARK(BM_PlayWholeCatalogAsOneMonth)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quavis

int main(int argc, char** argv) {
  return quavis::RunBenchmarksWithCatalog(argc, argv, &quavis::g_catalog);
}
