#include <iostream>

#include "backends/window.h"
#include "common/console.h"
#include "runner/program.h"
#include "viewer/shell/geojson_export.h"
#include "viewer/shell/shell.h"

namespace {

constexpr const char* kHelp =
    R"(Usage: quavis [OPTION]...
Plots California earthquakes on a vector map. At the menu type a two-letter
region or county code (AC for all of California); over the map, one key adds
a layer: C county lines, F faults, G grid, T towns, N names, E earthquakes,
P point, L line, Z zoom, S squares, O county guide, M menu, Q quit.

  --home DIR            installation directory that stands for C:\QUAVIS\
                        (default: $QUAVIS_HOME, else the bundled data)
  --headless            no window: keys come from --keys/--keys-file; the
                        program ends when the script is used up
  --keys TEXT           keys to type first (repeatable); \r Enter, \e Esc,
                        \b Backspace, \t Tab, \\ backslash, \{ brace,
                        {alt} and {shift} a lone press of that key,
                        {key} a key without a character (an arrow)
  --keys-file FILE      keys to type, from a file
  --png FILE            write the screen as an indexed PNG at the end
  --text FILE           write the 80x30 text grid at the end
  --scale N             window scale (default 2)
  --fullscreen          start in full screen (F11 toggles)
  --export-geojson DIR  write the built-in map tables as GeoJSON and exit
  --record FILE         record the run as FILE.gif, FILE.mp4 or FILE.webm
                        (the last two need ffmpeg), or as numbered PNG files
                        in DIR/; frames are timed by the program's clock
  --record-fps N        frames a second, 1 to 50 (default 10)
  --record-speed X      X seconds of the run make one second of video
                        (default 1; 60 turns a minute into a second)
  --record-loop N       times the GIF plays, 0 for ever (default 0)
  --help, --version
)";

}  // namespace

int main(int argc, char** argv) {
  quavis::ProgramInfo info;
  info.name = "quavis";
  info.help = kHelp;
  info.open_window = quavis::OpenWindow;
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
