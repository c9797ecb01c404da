/*
 * Picks the backend from the options and the program's needs, then wraps it in a recorder when a
 * recording is asked for. Choose reports plain text, and MakeBackend adds the kind of failure
 * according to the step that failed.
 */
#include "runner/make_backend.h"

#include <unistd.h>

#include "backends/headless.h"
#include "backends/recorder.h"
#include "backends/terminal.h"

namespace quavis {

namespace {

std::unique_ptr<Backend> Choose(const Options& o, const BackendNeeds& needs, std::string* error) {
  if (o.headless) {
    // A script learns of what went wrong from stderr, not from a screen.
    auto headless = std::make_unique<HeadlessBackend>(o.keys);
    headless->SendErrorsTo(stderr, needs.title + ": ");
    return headless;
  }
  // Both standard input and output must be terminals; with either one redirected, a text program
  // goes on to the window, if it has one.
  if (needs.text_program && ::isatty(0) && ::isatty(1)) return MakeTerminalBackend(error);
  if (needs.open_window == nullptr) {
    if (error) *error = "cannot open a window: this program has no window backend";
    return nullptr;
  }
  WindowOptions window;
  window.scale = o.scale;
  window.fullscreen = o.fullscreen;
  window.title = needs.title;
  window.initial_keys = o.keys;
  return needs.open_window(window, error);
}

}  // namespace

std::unique_ptr<Backend> MakeBackend(const Options& o, const BackendNeeds& needs,
                                     Failure* failure) {
  std::string error;
  std::unique_ptr<Backend> backend = Choose(o, needs, &error);
  if (!backend) {
    if (failure) *failure = {Failure::Kind::kDisplay, 0, error};
    return nullptr;
  }
  if (o.record.empty()) return backend;
  // Started only once the backend is open, so a missing display does not leave a recording begun.
  auto recording =
      Recording::Start({o.record, o.record_fps, o.record_speed, o.record_loop}, &error);
  if (!recording) {
    if (failure) *failure = {Failure::Kind::kRecord, 0, error};
    return nullptr;
  }
  // Progress only where someone watches a run that shows nothing else.
  return std::make_unique<RecorderBackend>(std::move(backend), std::move(recording),
                                           o.headless && ::isatty(2));
}

}  // namespace quavis
