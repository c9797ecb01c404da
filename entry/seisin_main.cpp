#include <iostream>
#include <string>
#include <vector>

#include "backends/window.h"
#include "common/console.h"
#include "entry/seisin.h"
#include "import/import.h"
#include "runner/options.h"
#include "runner/program.h"

namespace {

constexpr const char* kIntro =
    R"(Usage: seisin [OPTION]...
       seisin --import FILE [--min-mag M] [--home DIR]
Enters earthquake events into an event file: asks for the file name, then
for day, time, magnitude, longitude and latitude (degrees, minutes, tenth of
a minute) of one event after another, and appends each as one line. 99 at
the DAY prompt ends; Q as the file name quits at once.

)";

constexpr const char* kImportIntro = R"(
Import appends every event of a catalog file to the monthly event file of
its month, EQ<MON><YY>.DAT in the installation directory, for every month the
catalog holds (the viewer plays a month beyond its table when its file is
there).

)";

constexpr const char* kFormats = R"(
The format is taken from the content, whatever the file's name:
  QuakeML 1.2     eventParameters/event, preferred origin and magnitude
  GeoJSON         FeatureCollection of Points, properties mag, time, type,
                  as the catalog services' feeds and searches give it
  ComCat CSV      time,latitude,longitude,depth,mag,...,type,...
  FDSN text       '|' separated, header line starting with #
  CSV             columns time,latitude,longitude,...,magnitude
Importing the same file twice appends its events twice. A file in none of
these formats ends with status 2.
)";

std::string Help() {
  return kIntro + quavis::OptionHelp(quavis::OptionTexts("seisin")) + kImportIntro +
         quavis::OptionHelp(quavis::ImportOptionTexts()) + kFormats;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--import") return quavis::ImportMain(args, std::cout, std::cerr);
  }
  quavis::ProgramInfo info;
  info.name = "seisin";
  info.help = Help();
  info.text_program = true;
  // Without a terminal the dialogue opens a window, until the window is a
  // module loaded when needed.
  info.open_window = quavis::MakeSdlBackend;
  return quavis::RunMain(argc, argv, info, [](quavis::Console& con) { quavis::RunSeisin(con); });
}
