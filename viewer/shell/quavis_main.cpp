/*
 * Starts the viewer program by handing RunMain its name, help text and hooks, together with the
 * function that runs the viewer on a console; the GeoJSON export has a hook of its own.
 */
#include <iostream>

#include "backends/window.h"
#include "common/console.h"
#include "runner/options.h"
#include "runner/program.h"
#include "viewer/shell/geojson_export.h"
#include "viewer/shell/shell.h"

namespace {

constexpr const char* kIntro =
    R"(Usage: quavis [OPTION]...
Plots California earthquakes on a vector map. At the menu type a two-letter
region or county code (AC for all of California); over the map, one key adds
a layer: C county lines, F faults, G grid, T towns, N names, E earthquakes,
P point, L line, Z zoom, S squares, O county guide, M menu, Q quit.
At the month question of E, LIVE plays the current month (UTC) and then
draws each event added to its file until a key: with seisin following a
feed of the catalog services beside it (see seisin --help), the map shows
California's earthquakes as they happen.

)";

}  // namespace

int main(int argc, char** argv) {
  quavis::ProgramInfo info;
  info.name = "quavis";
  info.help = kIntro + quavis::OptionHelp(quavis::OptionTexts("quavis"));
  info.open_window = quavis::OpenWindow;
  // An empty optional means no export was asked for. After an export the value is 0 for success or
  // 2 for failure, with the message already on the error stream.
  info.before_screen = [](const quavis::Options& o) -> std::optional<int> {
    if (o.export_geojson.empty()) return std::nullopt;
    std::string error;
    if (!quavis::ExportGeoJson(o.export_geojson, &error)) {
      std::cerr << "quavis: " << error << '\n';
      return 2;
    }
    return 0;
  };
  return quavis::RunMain(argc, argv, info, [](quavis::Console& con) {
    quavis::ShellState state;
    quavis::RunViewer(con, state);
  });
}
