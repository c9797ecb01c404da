/*
 * Builds the program description that RunMain works from and starts one of three jobs: the typed
 * entry dialogue, a one-time catalog import, or following a feed. main fills a ProgramInfo with
 * the name, the help text, a window opener and a hook that looks at the parsed options, then
 * passes it to RunMain with the dialogue as the body. The hook yields an exit status when it has
 * done a job itself and nothing when the dialogue is wanted.
 */
#include <iostream>
#include <optional>
#include <string>

#include "backends/window.h"
#include "common/console.h"
#include "entry/seisin.h"
#include "import/follow.h"
#include "import/import.h"
#include "runner/options.h"
#include "runner/program.h"

namespace {

constexpr const char* kIntro =
    R"(Usage: seisin [OPTION]...
       seisin --import FILE|URL [--min-mag M] [--home DIR]
       seisin --follow URL [--every SECONDS] [--min-mag M] [--home DIR]
Enters earthquake events into an event file: asks for the file name, then
for day, time, magnitude, longitude and latitude (degrees, minutes, tenth of
a minute) of one event after another, and appends each as one line. 99 at
the DAY prompt ends; Q as the file name quits at once.

)";

// The raw string opens with a line break, which sets this text apart from the option list printed
// before it.
constexpr const char* kImportIntro = R"(
Import merges every event of a catalog file into the monthly event file of
its month, EQ<MON><YY>.DAT in the installation directory, for every month the
catalog holds (the viewer plays a month beyond its table when its file is
there); --home DIR as above.

)";

constexpr const char* kFormats = R"(
The format is taken from the content, whatever the file's name:
  QuakeML 1.2     eventParameters/event, preferred origin and magnitude
  GeoJSON         FeatureCollection of Points, properties mag, time, type,
                  as the catalog services' feeds and searches give it
  ComCat CSV      time,latitude,longitude,depth,mag,...,type,...
  FDSN text       '|' separated, header line starting with #
  CSV             columns time,latitude,longitude,...,magnitude
Each month file holds its imported events in time order, each once (by the
catalog's event ids, else by time, magnitude and epicentre), a newer version
of an event in place of the older; records typed in the dialogue stay.
Importing the same file again changes nothing. NAME.DAT.ids beside each
month file keeps what identifies its imported events. A file in none of
these formats ends with status 2. FILE may be an http:// or https:// URL.

To watch California now, follow a feed and play LIVE in quavis beside it:
  seisin --follow https://earthquake.usgs.gov/earthquakes/feed/v1.0/summary/all_hour.geojson
  quavis    (AC, E, a speed, then LIVE at the month question)
The feeds all_hour, all_day, 2.5_day and all_week (.geojson) are under
https://earthquake.usgs.gov/earthquakes/feed/v1.0/summary/.
)";

std::string Help() {
  using quavis::OptionRun;
  // The option lists stand between the literals for the syntax too: two const char* cannot be
  // added, so each + needs a string on one side.
  return kIntro + quavis::OptionHelp(quavis::OptionTexts("seisin", OptionRun::kScreen)) +
         kImportIntro + quavis::OptionHelp(quavis::OptionTexts("seisin", OptionRun::kImport)) +
         kFormats;
}

}  // namespace

int main(int argc, char** argv) {
  quavis::ProgramInfo info;
  info.name = "seisin";
  info.help = Help();
  info.text_program = true;
  // Without a terminal the dialogue opens a window, until the window is a
  // module loaded when needed.
  info.open_window = quavis::OpenWindow;
  // Follow is tested first, so with both options set the import is not run. The braces fill the
  // arguments by position, so their order must match the fields; o.every goes to following alone.
  info.before_screen = [](const quavis::Options& o) -> std::optional<int> {
    if (o.follow) {
      return quavis::FollowMain({o.home, *o.follow, o.every, o.min_magnitude}, std::cout,
                                std::cerr);
    }
    if (!o.import) return std::nullopt;
    return quavis::ImportMain({o.home, *o.import, o.min_magnitude}, std::cout, std::cerr);
  };
  // RunSeisin does not return, so a statement after it in this lambda would never run.
  return quavis::RunMain(argc, argv, info, [](quavis::Console& con) { quavis::RunSeisin(con); });
}
