#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/backend.h"

namespace quavis {

struct SdlOptions {
  int scale = 2;
  bool fullscreen = false;
  std::string title;
  // Delivered before live input, as if typed.
  std::vector<KeyEvent> initial_keys;
};

// Where the 640x480 screen goes in an output of w x h pixels: the largest
// whole scale that fits, centred; in an output smaller than the screen, the
// largest size that keeps the aspect.
struct ScreenRect {
  int x, y, w, h;
};
ScreenRect FitScreen(int w, int h);

// A window showing the framebuffer integer-scaled, the keyboard, the clock
// and the speaker. Returns nullptr with the reason in error when no window
// can be opened (no display). Closing the window ends the input (status 0).
std::unique_ptr<Backend> MakeSdlBackend(const SdlOptions& options, std::string* error);

}  // namespace quavis
