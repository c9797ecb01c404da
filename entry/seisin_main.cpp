#include <iostream>
#include <string>
#include <vector>

#include "backends/window.h"
#include "common/console.h"
#include "common/program.h"
#include "entry/import.h"
#include "entry/seisin.h"

namespace {

constexpr const char* kHelp =
    R"(Usage: seisin [OPTION]...
       seisin --import FILE [--min-mag M] [--home DIR]
Enters earthquake events into an event file: asks for the file name, then
for day, time, magnitude, longitude and latitude (degrees, minutes, tenth of
a minute) of one event after another, and appends each as one line. 99 at
the DAY prompt ends; Q as the file name quits at once.

  --home DIR            installation directory that stands for C:\QUAVIS\
                        (default: $QUAVIS_HOME, else the bundled data)
  --headless            no terminal or window: keys come from --keys or
                        --keys-file; the program ends when they are used up
  --keys TEXT           keys to type first (repeatable); \r Enter, \e Esc,
                        \b Backspace, \t Tab, \\ backslash, \{ brace
  --keys-file FILE      keys to type, from a file
  --text FILE           write the 80x30 text grid at the end
  --help, --version

Import appends every event of a catalog file to its monthly event file
EQ<MON><YY>.DAT (January 1992 to January 1996) in the installation
directory. It reads the ComCat CSV (time,latitude,longitude,depth,mag,...),
the FDSN event text format ('|' separated, header line starting with #) and
CSV with columns time,latitude,longitude,...,magnitude. --min-mag M leaves
out events below magnitude M. Importing the same file twice appends its
events twice.
)";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--import") return quavis::ImportMain(args, std::cout, std::cerr);
  }
  quavis::ProgramInfo info;
  info.name = "seisin";
  info.help = kHelp;
  info.text_program = true;
  // Without a terminal the dialogue opens a window, until the window is a
  // module loaded when needed.
  info.open_window = quavis::MakeSdlBackend;
  return quavis::RunMain(argc, argv, info, [](quavis::Console& con) { quavis::RunSeisin(con); });
}
