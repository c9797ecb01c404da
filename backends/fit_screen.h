#pragma once

#include <algorithm>

namespace quavis {

// Where a screen of screen_w x screen_h pixels goes in an output of w x h
// pixels: the largest whole scale that fits, centred; in an output smaller
// than the screen, the largest size that keeps the aspect.
struct ScreenRect {
  int x, y, w, h;
};

inline ScreenRect FitScreen(int w, int h, int screen_w, int screen_h) {
  int sw, sh;
  const int scale = std::min(w / screen_w, h / screen_h);
  if (scale >= 1) {
    sw = screen_w * scale;
    sh = screen_h * scale;
  } else if (w * screen_h < h * screen_w) {
    sw = w;
    sh = w * screen_h / screen_w;
  } else {
    sh = h;
    sw = h * screen_w / screen_h;
  }
  return ScreenRect{(w - sw) / 2, (h - sh) / 2, sw, sh};
}

}  // namespace quavis
