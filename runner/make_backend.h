#pragma once

#include <memory>
#include <string>

#include "backends/window.h"
#include "common/backend.h"
#include "common/failure.h"
#include "runner/options.h"

namespace quavis {

// Opens a window backend; the window library provides OpenWindow.
using WindowOpener = std::unique_ptr<Backend> (*)(const WindowOptions& options, std::string* error);

// What a program brings to the choice of its backend.
struct BackendNeeds {
  std::string title;                   // the window's
  bool text_program = false;           // runs in a terminal when it has one
  WindowOpener open_window = nullptr;  // null: the program has no window
};

// The one place a backend is chosen (headless, terminal or window, from the
// options) and, where the options ask for it, wrapped. Returns nothing, with
// why, when the chosen backend cannot be opened: kDisplay when there is no
// screen to show on, kRecord when the recording cannot start.
std::unique_ptr<Backend> MakeBackend(const Options& o, const BackendNeeds& needs, Failure* failure);

}  // namespace quavis
