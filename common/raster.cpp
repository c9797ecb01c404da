#include "common/raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace quavis {

void Framebuffer::FillRect(const ViewPort& r, int colour) {
  const int x1 = std::max(r.x1, 0), x2 = std::min(r.x2, kWidth - 1);
  const int y1 = std::max(r.y1, 0), y2 = std::min(r.y2, kHeight - 1);
  if (x1 > x2) return;
  for (int y = y1; y <= y2; ++y) {
    std::memset(&pixels_[static_cast<size_t>(y) * kWidth + x1], colour,
                static_cast<size_t>(x2 - x1 + 1));
  }
}

namespace {

// Liang-Barsky: clips the segment to the rectangle; false when nothing is left.
bool Clip(double xmin, double ymin, double xmax, double ymax, double& x1, double& y1, double& x2,
          double& y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const double ox = x1, oy = y1;
  if (t1 < 1) {
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
  }
  if (t0 > 0) {
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
  }
  return true;
}

}  // namespace

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Narrows the steps [first, last] to those where start + i * step, a 32.32
// fixed-point coordinate, falls on a pixel from lo to hi.
void KeepWithin(int64_t start, int64_t step, int lo, int hi, int64_t& first, int64_t& last) {
  const int64_t from = int64_t{lo} << 32, to = (int64_t{hi + 1} << 32) - 1;
  if (step == 0) {
    if (start < from || start > to) last = first - 1;
    return;
  }
  if (step > 0) {
    first = std::max(first, CeilDiv(from - start, step));
    last = std::min(last, FloorDiv(to - start, step));
  } else {
    first = std::max(first, CeilDiv(to - start, step));
    last = std::min(last, FloorDiv(from - start, step));
  }
}

}  // namespace

void Framebuffer::Line(const ViewPort& clip, double x1, double y1, double x2, double y2,
                       int colour) {
  // End points far off the screen are first brought in along the line, to a
  // distance at which the fixed-point stepping below stays exact.
  constexpr double kFar = 1 << 22;
  if (std::fabs(x1) > kFar || std::fabs(y1) > kFar || std::fabs(x2) > kFar ||
      std::fabs(y2) > kFar) {
    if (!Clip(-kFar, -kFar, kFar, kFar, x1, y1, x2, y2)) return;
  }
  const int ax = static_cast<int>(std::lround(x1)), ay = static_cast<int>(std::lround(y1));
  const int bx = static_cast<int>(std::lround(x2)), by = static_cast<int>(std::lround(y2));

  // Fixed-point stepping along the major axis from the rounded end points:
  // no data-dependent branch per pixel, and the 32-bit fraction still lands
  // exactly on the end pixel. The view port only chooses which of the line's
  // own steps are drawn, so a line looks the same wherever it is cut.
  const uint8_t c = static_cast<uint8_t>(colour);
  const int dx = std::abs(bx - ax), dy = std::abs(by - ay);
  uint8_t* base = pixels_.data();
  if (dx == 0 && dy == 0) {
    if (clip.Contains(ax, ay)) base[static_cast<size_t>(ay) * kWidth + ax] = c;
    return;
  }
  const bool x_major = dx >= dy;
  // Along the major axis: position a + i * s for step i = 0 .. n; across it,
  // the fixed-point value start + i * step.
  const int a = x_major ? ax : ay, s = (x_major ? bx > ax : by > ay) ? 1 : -1;
  const int n = x_major ? dx : dy;
  const int minor = x_major ? ay : ax;
  const int64_t step = (int64_t{x_major ? by - ay : bx - ax} * (int64_t{1} << 32)) / n;
  const int64_t start = (int64_t{minor} << 32) + (int64_t{1} << 31);
  const int major_lo = x_major ? clip.x1 : clip.y1, major_hi = x_major ? clip.x2 : clip.y2;
  const int minor_lo = x_major ? clip.y1 : clip.x1, minor_hi = x_major ? clip.y2 : clip.x2;
  int64_t first = 0, last = n;
  if (s > 0) {
    first = std::max<int64_t>(first, int64_t{major_lo} - a);
    last = std::min<int64_t>(last, int64_t{major_hi} - a);
  } else {
    first = std::max<int64_t>(first, int64_t{a} - major_hi);
    last = std::min<int64_t>(last, int64_t{a} - major_lo);
  }
  KeepWithin(start, step, minor_lo, minor_hi, first, last);
  if (first > last) return;

  int64_t across = start + first * step;
  const int along = a + static_cast<int>(first) * s;
  const int count = static_cast<int>(last - first) + 1;
  if (x_major) {
    int x = along;
    for (int i = 0; i < count; ++i) {
      base[static_cast<size_t>(across >> 32) * kWidth + x] = c;
      x += s;
      across += step;
    }
  } else {
    uint8_t* row = base + static_cast<size_t>(along) * kWidth;
    const ptrdiff_t row_step = s * static_cast<ptrdiff_t>(kWidth);
    for (int i = 0; i < count; ++i) {
      row[across >> 32] = c;
      row += row_step;
      across += step;
    }
  }
}

void Framebuffer::Box(const ViewPort& clip, int x1, int y1, int x2, int y2, int colour) {
  Line(clip, x1, y1, x2, y1, colour);
  Line(clip, x2, y1, x2, y2, colour);
  Line(clip, x2, y2, x1, y2, colour);
  Line(clip, x1, y2, x1, y1, colour);
}

void Framebuffer::Circle(const ViewPort& clip, double cx, double cy, long radius, int colour) {
  // Centres far off screen would overflow int arithmetic; their circle
  // cannot reach the screen unless the radius is as large.
  if (std::fabs(cx) > 1e8 || std::fabs(cy) > 1e8) return;
  CircleAt(clip, std::lround(cx), std::lround(cy), radius, colour);
}

void Framebuffer::CircleAt(const ViewPort& clip, long x0, long y0, long radius, int colour) {
  if (std::labs(x0) > 100000000 || std::labs(y0) > 100000000) return;
  if (x0 + radius < clip.x1 || x0 - radius > clip.x2 || y0 + radius < clip.y1 ||
      y0 - radius > clip.y2) {
    return;
  }
  auto plot = [&](long x, long y) {
    if (x >= clip.x1 && x <= clip.x2 && y >= clip.y1 && y <= clip.y2) {
      Set(static_cast<int>(x), static_cast<int>(y), colour);
    }
  };
  if (radius == 0) {
    plot(x0, y0);
    return;
  }
  long x = radius, y = 0, err = 1 - radius;
  while (x >= y) {
    plot(x0 + x, y0 + y);
    plot(x0 + y, y0 + x);
    plot(x0 - y, y0 + x);
    plot(x0 - x, y0 + y);
    plot(x0 - x, y0 - y);
    plot(x0 - y, y0 - x);
    plot(x0 + y, y0 - x);
    plot(x0 + x, y0 - y);
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;

uint64_t Eight(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Whether any of the eight bytes of word is zero.
bool AnyZeroByte(uint64_t word) { return ((word - kOnes) & ~word & (kOnes << 7)) != 0; }

// Span fill over one byte per pixel. Marked: painted pixels still belong to
// the region (paint differs from border), so a mark keeps the fill from
// going round. Spans are scanned eight pixels at a time where they can be.
template <bool kMarked>
void SpanFill(uint8_t* px, uint8_t* done, std::vector<int>& stack, const ViewPort& clip, int x,
              int y, uint8_t paint, uint8_t border) {
  constexpr int w = Framebuffer::kWidth;
  const uint64_t borders = kOnes * border;
  auto open = [&](size_t i) { return px[i] != border && (!kMarked || !done[i]); };
  // All of the eight pixels from i on open, and all of them closed.
  auto open8 = [&](size_t i) {
    return !AnyZeroByte(Eight(px + i) ^ borders) && (!kMarked || Eight(done + i) == 0);
  };
  auto closed8 = [&](size_t i) { return !kMarked && Eight(px + i) == borders; };
  stack.clear();
  stack.push_back(x);
  stack.push_back(y);
  while (!stack.empty()) {
    const int sy = stack.back();
    stack.pop_back();
    const int sx = stack.back();
    stack.pop_back();
    const size_t row = static_cast<size_t>(sy) * w;
    if (!open(row + sx)) continue;
    int l = sx, r = sx;
    while (l - 8 >= clip.x1 && open8(row + l - 8)) l -= 8;
    while (l > clip.x1 && open(row + l - 1)) --l;
    while (r + 8 <= clip.x2 && open8(row + r + 1)) r += 8;
    while (r < clip.x2 && open(row + r + 1)) ++r;
    std::memset(px + row + l, paint, static_cast<size_t>(r - l + 1));
    if constexpr (kMarked) std::memset(done + row + l, 1, static_cast<size_t>(r - l + 1));
    for (int ny = sy - 1; ny <= sy + 1; ny += 2) {
      if (ny < clip.y1 || ny > clip.y2) continue;
      const size_t nrow = static_cast<size_t>(ny) * w;
      int nx = l;
      while (nx <= r) {
        while (nx + 7 <= r && closed8(nrow + nx)) nx += 8;
        while (nx <= r && !open(nrow + nx)) ++nx;
        if (nx > r) break;
        stack.push_back(nx);
        stack.push_back(ny);
        while (nx + 7 <= r && open8(nrow + nx)) nx += 8;
        while (nx <= r && open(nrow + nx)) ++nx;
      }
    }
  }
}

}  // namespace

void Framebuffer::Fill(const ViewPort& clip, int x, int y, int paint, int border) {
  if (!clip.Contains(x, y) || At(x, y) == border) return;
  const uint8_t b = static_cast<uint8_t>(border), c = static_cast<uint8_t>(paint);
  if (paint == border) {
    SpanFill<false>(pixels_.data(), nullptr, stack_, clip, x, y, c, b);
  } else {
    std::vector<uint8_t> done(pixels_.size(), 0);
    SpanFill<true>(pixels_.data(), done.data(), stack_, clip, x, y, c, b);
  }
}

}  // namespace quavis
