#pragma once

#include <span>

namespace quavis {

// World coordinates: x is longitude (negative west), y latitude.
struct Point {
  float x;
  float y;
};

// A straight line between two world points, drawn from start to end.
struct Segment {
  float x1, y1, x2, y2;
};

// A segment that carries its own colour (fault traces).
struct ColouredSegment {
  float x1, y1, x2, y2;
  int colour;
};

using SegmentTable = std::span<const Segment>;
using ColouredSegmentTable = std::span<const ColouredSegment>;

}  // namespace quavis
