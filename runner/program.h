#pragma once

#include <functional>
#include <optional>
#include <string>

#include "runner/make_backend.h"
#include "runner/options.h"

namespace quavis {

class Console;

struct ProgramInfo {
  std::string name;                    // "quavis" or "seisin"
  std::string help;                    // the whole --help text
  bool text_program = false;           // runs in a terminal when it has one
  WindowOpener open_window = nullptr;  // null: no window
  // Runs after the options are read, before any screen exists; a value ends
  // the program with that status.
  std::function<std::optional<int>(const Options&)> before_screen;
};

// Reads the command line, opens the backend and runs body on a fresh
// console, then writes the requested dumps. Ends with the program's exit
// status; a program that starts the other one does not return.
int RunMain(int argc, char** argv, const ProgramInfo& info,
            const std::function<void(Console&)>& body);

}  // namespace quavis
