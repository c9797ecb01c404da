#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/backend.h"
#include "common/option_text.h"

namespace quavis {

// The options both programs share; see --help.
struct Options {
  std::filesystem::path home;
  bool headless = false;
  std::vector<KeyEvent> keys;
  std::string png;
  std::string text;
  int scale = 2;
  bool fullscreen = false;
  std::string export_geojson;  // the viewer only
  // The viewer only: --record and its settings.
  std::string record;
  double record_fps = 10;
  double record_speed = 1;
  int record_loop = 0;
  // seisin only: --import FILE and its settings, a run with no screen.
  std::optional<std::string> import;
  std::optional<float> min_magnitude;
  // seisin only: --follow URL [--every SECONDS], a run with no screen.
  std::optional<std::string> follow;
  int every = 60;
};

// What a command line asks for: a run with options, or a message and an exit
// status (0 for --help and --version, 2 for a mistake).
struct OptionsOutcome {
  std::optional<Options> options;
  std::string message;
  int status = 0;
  std::string notice;  // a line for stderr even when the run goes on
};

// Reads the command line (without the program name) of program ("quavis" or
// "seisin"); help is the whole --help text. The home not given falls back to
// $QUAVIS_HOME, then to the user's data folder (see DefaultHome).
OptionsOutcome ParseOptions(const std::vector<std::string>& args, std::string_view program,
                            std::string_view help);

// The command line that hands the installation, the backend, the output
// files and the keys in o over to another program, after its executable.
std::vector<std::string> HandOnArguments(const Options& o);

// Which runs an option belongs to: a program's screen, seisin's import, or
// either.
enum class OptionRun { kScreen, kImport, kAny };

// The texts of the options program takes, in the order --help lists them:
// those of a screen run (with those of any run), of an import, or all.
std::vector<OptionText> OptionTexts(std::string_view program, OptionRun run = OptionRun::kAny);

}  // namespace quavis
