/*
 * Draws the map in a fixed order: a notice, the five outline pieces, then flood fills from a table
 * of seeds. The fills stop at cyan, so the outline has to be complete before the first one starts.
 */
#include "viewer/shell/base_map.h"

#include "common/console.h"
#include "viewer/shell/state_outline.h"

namespace quavis {

namespace {

// A fill reaches only the region connected to its seed, so parts of the sea that the coast
// separates in a view each need their own. The black entry stays last, since it takes back paint
// laid by the cyan ones.
constexpr OceanSeed kSeeds[] = {
    {{-125, 43}, kCyan, kCyan},         {{-122.375, 38.125}, kCyan, kCyan},
    {{-122.25, 37.625}, kCyan, kCyan},  {{-122, 36}, kCyan, kCyan},
    {{-123, 35.6}, kCyan, kCyan},       {{-124.6, 42.3}, kCyan, kCyan},
    {{-119.25, 34.125}, kCyan, kCyan},  {{-118.625, 34}, kCyan, kCyan},
    {{-118.875, 34.031}, kCyan, kCyan}, {{-117.5, 33.25}, kCyan, kCyan},
    {{-117.25, 32.625}, kCyan, kCyan},  {{-120.625, 34.5}, kCyan, kCyan},
    {{-120.75, 35.125}, kCyan, kCyan},  {{-121.75, 36.125}, kCyan, kCyan},
    {{-122.25, 37}, kCyan, kCyan},      {{-122.5, 37.375}, kCyan, kCyan},
    {{-122.375, 37.812}, kCyan, kCyan}, {{-123, 38.125}, kCyan, kCyan},
    {{-123.875, 39.375}, kCyan, kCyan}, {{-124.25, 40.125}, kCyan, kCyan},
    {{-124.125, 41.5}, kCyan, kCyan},   {{-124.125, 42}, kBlack, kCyan},
};

}  // namespace

const std::span<const OceanSeed> kOceanSeeds{kSeeds};

void FillOcean(Console& con) {
  for (const OceanSeed& seed : kOceanSeeds) con.FloodFill(seed.at, seed.paint, seed.border);
}

void DrawBaseMap(Console& con, const ShellState& state) {
  con.SetTextColour(kCyan);
  con.LocateCursor(1, 1);
  con.PrintText("PLOTTING MAP", true);
  StateOutline1(con);
  StateOutline2(con);
  StateOutline3(con);
  StateOutline4(con);
  StateOutline5(con);
  // The guide view shows the outline over its county map, unfilled.
  if (!state.guide_view) FillOcean(con);
}

}  // namespace quavis
