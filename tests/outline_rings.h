#pragma once

// The built-in state outline as closed rings, for tests that ask which side
// of the coast a point lies on.
#include <array>
#include <vector>

#include "viewer/shell/state_outline.h"

namespace quavis::testing {

inline const std::array<SegmentTable, 5> kPieces = {kStateOutline1, kStateOutline2, kStateOutline3,
                                                    kStateOutline4, kStateOutline5};
constexpr size_t kIslandSegments = 246;  // the ten island rings at the head of piece 1

// From the Oregon corner down the coast and back round the land borders.
inline std::vector<Segment> Mainland() {
  std::vector<Segment> ring(kStateOutline1.begin() + kIslandSegments, kStateOutline1.end());
  for (size_t i = 1; i < kPieces.size(); ++i)
    ring.insert(ring.end(), kPieces[i].begin(), kPieces[i].end());
  return ring;
}

inline std::vector<std::vector<Segment>> IslandRings() {
  std::vector<std::vector<Segment>> rings;
  size_t at = 0;
  for (const size_t count : {53, 38, 26, 23, 9, 49, 34, 4, 5, 5}) {
    rings.emplace_back(kStateOutline1.begin() + at, kStateOutline1.begin() + at + count);
    at += count;
  }
  return rings;
}

// Even-odd rule over a closed ring of segments.
inline bool Inside(Point p, const std::vector<Segment>& ring) {
  bool in = false;
  for (const Segment& s : ring) {
    if ((s.y1 > p.y) != (s.y2 > p.y)) {
      const double x = s.x1 + (double{p.y} - s.y1) * (double{s.x2} - s.x1) / (double{s.y2} - s.y1);
      if (p.x < x) in = !in;
    }
  }
  return in;
}

}  // namespace quavis::testing
