#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/backend.h"
#include "record/recording.h"

namespace quavis {

class Console;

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
  RecordFormat record_format = RecordFormat::kGif;
  double record_fps = 10;
  double record_speed = 1;
  int record_loop = 0;
};

struct ProgramInfo {
  std::string name;            // "quavis" or "seisin"
  std::string help;            // the whole --help text
  bool text_program = false;   // runs in a terminal when it has one
  bool export_option = false;  // takes --export-geojson
  bool record_option = false;  // takes --record and its settings
  // Runs after the options are read and the home is set, before any screen
  // exists; a value ends the program with that status.
  std::function<std::optional<int>(const Options&)> before_screen;
};

// Parses the command line, sets the installation directory, opens the
// backend and runs body on a fresh console. Ends with the program's exit
// status; a program that starts the other one does not return.
int RunMain(int argc, char** argv, const ProgramInfo& info,
            const std::function<void(Console&)>& body);

// Parses the shared options (exposed for tests). Returns nothing and sets
// error (or sets exit_now for --help/--version, with message) otherwise.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, const ProgramInfo& info,
                                    std::string* message, bool* exit_now);

}  // namespace quavis
