#pragma once

#include <span>

#include "common/geometry.h"
#include "viewer/shell/shell_state.h"

namespace quavis {

class Console;

// One flood fill of the ocean: paint the region around `at` bounded by
// `border`.
struct OceanSeed {
  Point at;
  int paint;
  int border;
};

// The fills in order: the open sea and the Bay in cyan, then the Oregon side
// of the Oregon line back to black.
extern const std::span<const OceanSeed> kOceanSeeds;

// Flood fills at every seed, in order; seeds outside the view port do nothing.
void FillOcean(Console& con);

// "PLOTTING MAP", the five outline pieces and, unless the guide view is
// showing, the ocean fill. The command bar follows.
void DrawBaseMap(Console& con, const ShellState& state);

}  // namespace quavis
