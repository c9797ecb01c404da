#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/frame.h"
#include "common/palette.h"

namespace quavis {

struct PixelPoint {
  int x;
  int y;
};

// A pixel rectangle, corners inclusive, x1 <= x2, y1 <= y2.
struct ViewPort {
  int x1, y1, x2, y2;
  bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
  bool operator==(const ViewPort&) const = default;
};

// The 640x480 indexed framebuffer: one byte per pixel, colour 0-15.
// Every drawing operation clips to the view port it is given.
class Framebuffer {
 public:
  static constexpr int kWidth = Frame::kWidth;
  static constexpr int kHeight = Frame::kHeight;

  Framebuffer() { pixels_.fill(0); }

  uint8_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * kWidth + x]; }
  void Set(int x, int y, int colour) {
    pixels_[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>(colour);
  }
  const uint8_t* data() const { return pixels_.data(); }
  uint8_t* data() { return pixels_.data(); }

  void Clear() { pixels_.fill(0); }
  void FillRect(const ViewPort& r, int colour);
  void SetClipped(const ViewPort& clip, int x, int y, int colour) {
    if (clip.Contains(x, y)) Set(x, y, colour);
  }
  // Line between pixel positions given as real numbers, rounded to pixels;
  // inside the clip it is exactly the line as the whole screen shows it.
  void Line(const ViewPort& clip, double x1, double y1, double x2, double y2, int colour);
  void Box(const ViewPort& clip, int x1, int y1, int x2, int y2, int colour);
  void Circle(const ViewPort& clip, double cx, double cy, long radius, int colour);
  // The same about a pixel centre.
  void CircleAt(const ViewPort& clip, long x0, long y0, long radius, int colour);
  // 4-connected fill of the region around (x, y) of pixels not of border.
  void Fill(const ViewPort& clip, int x, int y, int paint, int border);

 private:
  std::array<uint8_t, static_cast<size_t>(kWidth) * kHeight> pixels_;
  std::vector<int> stack_;
};

}  // namespace quavis
