/*
 * Picks the backend from the options and the program's needs, first match wins: headless, then the
 * terminal for a text program whose stdin and stdout are both terminals, then the window opener in
 * needs.
 */
#include "backends/make_backend.h"

#include <unistd.h>

#include "backends/headless.h"
#include "backends/terminal.h"

namespace quavis {

namespace {

std::unique_ptr<Backend> Choose(const Options& o, const BackendNeeds& needs, std::string* error) {
  if (o.headless) return std::make_unique<HeadlessBackend>(o.keys);
  // The terminal's answer is final: when it cannot be set up, no window is tried instead.
  if (needs.text_program && ::isatty(0) && ::isatty(1)) return MakeTerminalBackend(error);
  if (needs.open_window == nullptr) {
    if (error) *error = "cannot open a window: this program has no window backend";
    return nullptr;
  }
  SdlOptions window;
  window.scale = o.scale;
  window.fullscreen = o.fullscreen;
  window.title = needs.title;
  window.initial_keys = o.keys;
  return needs.open_window(window, error);
}

}  // namespace

std::unique_ptr<Backend> MakeBackend(const Options& o, const BackendNeeds& needs,
                                     std::string* error) {
  std::unique_ptr<Backend> backend = Choose(o, needs, error);
  // Decorators (a recorder) wrap the chosen backend here.
  return backend;
}

}  // namespace quavis
