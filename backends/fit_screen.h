#pragma once

#include <algorithm>

namespace quavis {

// Where the 640x480 screen goes in an output of w x h pixels: the largest
// whole scale that fits, centred; in an output smaller than the screen, the
// largest size that keeps the aspect.
struct ScreenRect {
  int x, y, w, h;
};

inline ScreenRect FitScreen(int w, int h) {
  constexpr int kScreenW = 640, kScreenH = 480;
  int sw, sh;
  const int scale = std::min(w / kScreenW, h / kScreenH);
  if (scale >= 1) {
    sw = kScreenW * scale;
    sh = kScreenH * scale;
  } else if (w * kScreenH < h * kScreenW) {
    sw = w;
    sh = w * kScreenH / kScreenW;
  } else {
    sh = h;
    sw = h * kScreenW / kScreenH;
  }
  return ScreenRect{(w - sw) / 2, (h - sh) / 2, sw, sh};
}

}  // namespace quavis
