// Recording a nonstop playback of every month over the AC view (ACEFALL),
// headless: the run alone, and the run recorded as a GIF, over the bundled
// months or another installation directory.
//
//   bench_record_bench [--home=DIR]
//
// A home with the full 1992-1996 catalog is made with
//   seisin --import ../shared/data/catalog/california-1992-1996.csv --home DIR
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/headless.h"
#include "backends/recorder.h"
#include "bench/bench_host.h"
#include "bench/catalog_main.h"
#include "common/console.h"
#include "viewer/shell/shell.h"

namespace quavis {
namespace {

namespace fs = std::filesystem;

std::string g_home = QUAVIS_SOURCE_DIR "/data";
constexpr const char* kKeys = "ACEFALL\r";

void RunViewerOn(Backend& backend) {
  ExecHost host = HostAt(g_home);
  Console con(backend, host);
  ShellState state;
  RunToEnd([&] { RunViewer(con, state); });
}

void BM_Acefall(benchmark::State& state) {
  for (auto _ : state) {
    HeadlessBackend backend(kKeys);
    RunViewerOn(backend);
  }
}
BENCHMARK(BM_Acefall)->Unit(benchmark::kMillisecond);

void BM_AcefallRecordedAsGif(benchmark::State& state) {
  std::string dir = (fs::temp_directory_path() / "quavis-record-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no scratch directory");
    return;
  }
  const std::string gif = dir + "/run.gif";
  for (auto _ : state) {
    std::string error;
    auto recording = Recording::Start({gif}, &error);
    if (!recording) {
      state.SkipWithError(error.c_str());
      break;
    }
    RecorderBackend backend(std::make_unique<HeadlessBackend>(kKeys), std::move(recording), false);
    RunViewerOn(backend);
    if (!backend.Close(&error)) state.SkipWithError(error.c_str());
  }
  std::error_code ec;
  state.counters["bytes"] = static_cast<double>(fs::file_size(gif, ec));
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_AcefallRecordedAsGif)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quavis

int main(int argc, char** argv) {
  return quavis::RunBenchmarksWithOption(argc, argv, "--home=", &quavis::g_home);
}
