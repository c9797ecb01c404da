#include "viewer/shell/base_map.h"

#include "common/console.h"
#include "viewer/shell/state_outline.h"

namespace quavis {

namespace {

constexpr OceanSeed kSeeds[] = {
    {{-125, 43}, 3, 3},         {{-122.375, 38.125}, 3, 3}, {{-122.25, 37.625}, 3, 3},
    {{-122, 36}, 3, 3},         {{-123, 35.6}, 3, 3},       {{-124.6, 42.3}, 3, 3},
    {{-119.25, 34.125}, 3, 3},  {{-118.625, 34}, 3, 3},     {{-118.875, 34.031}, 3, 3},
    {{-117.5, 33.25}, 3, 3},    {{-117.25, 32.625}, 3, 3},  {{-120.625, 34.5}, 3, 3},
    {{-120.75, 35.125}, 3, 3},  {{-121.75, 36.125}, 3, 3},  {{-122.25, 37}, 3, 3},
    {{-122.5, 37.375}, 3, 3},   {{-122.375, 37.812}, 3, 3}, {{-123, 38.125}, 3, 3},
    {{-123.875, 39.375}, 3, 3}, {{-124.25, 40.125}, 3, 3},  {{-124.125, 41.5}, 3, 3},
    {{-124.125, 42}, 0, 3},
};

}  // namespace

const std::span<const OceanSeed> kOceanSeeds{kSeeds};

void FillOcean(Console& con) {
  for (const OceanSeed& seed : kOceanSeeds) con.FloodFill(seed.at, seed.paint, seed.border);
}

void DrawBaseMap(Console& con, const ShellState& state) {
  con.SetTextColor(3);
  con.LocateCursor(1, 1);
  con.PrintText("PLOTTING MAP", true);
  StateOutline1(con);
  StateOutline2(con);
  StateOutline3(con);
  StateOutline4(con);
  StateOutline5(con);
  // The guide view shows the outline over its county map, unfilled.
  if (state.command_key != "O" && state.command_key != "o") FillOcean(con);
}

}  // namespace quavis
