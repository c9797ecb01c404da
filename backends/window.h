#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backends/fit_screen.h"
#include "common/backend.h"

namespace quavis {

struct WindowOptions {
  int scale = 2;
  bool fullscreen = false;
  std::string title;
  // Delivered before live input, as if typed.
  std::vector<KeyEvent> initial_keys;
};

// The file of the window module, beside the programs (or, installed, in
// lib/quavis beside their bin).
inline constexpr const char* kWindowModule = "quavis-window.so";

// A window showing the framebuffer integer-scaled, the keyboard, the clock
// and the speaker, from the window module, which is loaded on the first
// call: a program that never opens a window loads no SDL. Returns nullptr
// with the reason in error when the module is missing or no window can be
// opened (no display). Closing the window ends the input (status 0).
std::unique_ptr<Backend> OpenWindow(const WindowOptions& options, std::string* error);

}  // namespace quavis
