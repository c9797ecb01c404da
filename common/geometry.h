#pragma once

#include <span>
#include <string_view>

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

// A built-in table as every use reads it (drawing, the command bar, the
// GeoJSON export): the name of the operation that draws it, its segments and
// the colour they are drawn in.
struct NamedTable {
  std::string_view name;
  SegmentTable segments;
  int colour;
};

// A table whose segments carry their own colours (fault traces).
struct NamedColouredTable {
  std::string_view name;
  ColouredSegmentTable segments;
};

}  // namespace quavis
