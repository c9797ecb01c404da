#pragma once

// What each pixel of a map shows of the world, judged against the outline
// data, for tests that ask where the ocean fill may go.
#include <algorithm>
#include <vector>

#include "common/console.h"
#include "viewer/shell/state_outline.h"

namespace quavis::testing {

constexpr int kCyan = 3;

// The closed rings of the outline: the mainland and the ten islands.
inline std::vector<Segment> OutlineRings() {
  std::vector<Segment> all;
  for (const SegmentTable piece :
       {kStateOutline1, kStateOutline2, kStateOutline3, kStateOutline4, kStateOutline5}) {
    all.insert(all.end(), piece.begin(), piece.end());
  }
  return all;
}

// Land beyond the state's borders: the borders from the Mexican border at the
// coast round to the Oregon corner, closed far to the north, east and south.
inline std::vector<Segment> BeyondBorders() {
  const SegmentTable p5 = kStateOutline5;
  const auto from = std::find_if(
      p5.begin(), p5.end(), [](const Segment& s) { return s.x1 == -117.125f && s.y1 == 32.531f; });
  std::vector<Segment> ring(from, p5.end());
  const Point far[] = {
      {-124.207f, 60}, {-100, 60}, {-100, 20}, {-117.125f, 20}, {-117.125f, 32.531f}};
  Point at = {p5.back().x2, p5.back().y2};
  for (const Point p : far) {
    ring.push_back({at.x, at.y, p.x, p.y});
    at = p;
  }
  return ring;
}

// Even-odd crossings of a horizontal line at y, as sorted x positions.
inline std::vector<double> Crossings(const std::vector<Segment>& rings, double y) {
  std::vector<double> xs;
  for (const Segment& s : rings) {
    if ((s.y1 > y) != (s.y2 > y)) {
      xs.push_back(s.x1 + (y - s.y1) * (double{s.x2} - s.x1) / (double{s.y2} - s.y1));
    }
  }
  std::sort(xs.begin(), xs.end());
  return xs;
}

inline bool InsideAt(const std::vector<double>& crossings, double x) {
  return (std::lower_bound(crossings.begin(), crossings.end(), x) - crossings.begin()) % 2 == 1;
}

enum class Ground { kState, kBeyond, kSea, kUnsure };

// What each pixel of the view port shows of the world, judged at its centre
// against the outline data; pixels within two of a drawn line are unsure.
inline std::vector<Ground> Classify(const Console& con, const Console& lines_only) {
  const ViewPort& v = con.view_port();
  const Console::Window& w = con.world_window();
  const int width = v.x2 - v.x1 + 1, height = v.y2 - v.y1 + 1;
  std::vector<Ground> out(static_cast<size_t>(width) * height, Ground::kSea);
  const std::vector<Segment> rings = OutlineRings(), beyond = BeyondBorders();
  for (int py = v.y1; py <= v.y2; ++py) {
    const double y = w.y1 + double(v.y2 - py) * (double{w.y2} - w.y1) / (v.y2 - v.y1);
    const std::vector<double> land = Crossings(rings, y), far = Crossings(beyond, y);
    for (int px = v.x1; px <= v.x2; ++px) {
      const double x = w.x1 + double(px - v.x1) * (double{w.x2} - w.x1) / (v.x2 - v.x1);
      Ground g = InsideAt(land, x)  ? Ground::kState
                 : InsideAt(far, x) ? Ground::kBeyond
                                    : Ground::kSea;
      // Between the closing lines at the Mexican coast: due south in some
      // views, towards (-117, 32) and on past it in others.
      if (y < 32.531 && x > -117.125 && x < -117.125 + 0.125 * (32.531 - y) / 0.531) {
        g = Ground::kUnsure;
      }
      for (int dy = -2; dy <= 2 && g != Ground::kUnsure; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          const int qx = px + dx, qy = py + dy;
          if (v.Contains(qx, qy) && lines_only.picture().At(qx, qy) == kCyan) {
            g = Ground::kUnsure;
            break;
          }
        }
      }
      out[static_cast<size_t>(py - v.y1) * width + (px - v.x1)] = g;
    }
  }
  return out;
}

}  // namespace quavis::testing
