// The base map on the screen: outline, ocean fill, and where the fill must
// not go, probed pixel by pixel over the views that draw it.
#include "viewer/shell/base_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ground.h"
#include "tests/layer_fixture.h"
#include "tests/session.h"
#include "viewer/shell/state_outline.h"
#include "viewer/shell/views.h"

namespace quavis::testing {
namespace {

class BaseMapTest : public LayerTest {
 protected:
  // The map area, then the view as the area prompt draws it.
  void Apply(Console& c, const View& view) {
    c.SetViewPort(1, 33, 638, 478, 14);
    ApplyView(c, view);
  }
  void Draw(Console& c, bool guide_view = false) {
    ShellState state;
    state.guide_view = guide_view;
    DrawBaseMap(c, state);
  }
  void ApplyWindow(Console& c, float x1, float y1, float x2, float y2) {
    c.SetViewPort(1, 33, 638, 478, 14);
    c.ClearViewPort();
    ASSERT_TRUE(c.SetWorldWindow(x1, y1, x2, y2));
  }

  HeadlessBackend other_backend{""};
  Console other{other_backend, host};
};

TEST_F(BaseMapTest, AllOfCaliforniaFillsTheSeaAndTheBayOnly) {
  Apply(con, *FindView("AC"));
  // The lines at the Oregon corner and the Mexican border are there first.
  EXPECT_EQ(At(-124.207f, 42.5f), kCyan);
  EXPECT_EQ(At(-117.0f, 32.0f), kCyan);
  Draw(con);
  EXPECT_EQ(Text(1, 1, 12), "PLOTTING MAP");
  EXPECT_EQ(con.CellColour(1, 1), kCyan);

  const struct {
    float x, y;
    int colour;
    const char* what;
  } probes[] = {
      {-124.0f, 38.0f, kCyan, "sea off Point Reyes"},
      {-124.8f, 40.0f, kCyan, "sea off Cape Mendocino"},
      {-120.5f, 33.0f, kCyan, "sea off the islands"},
      {-117.8f, 32.6f, kCyan, "sea off San Diego"},
      {-124.8f, 42.4f, kCyan, "sea off Oregon"},
      {-122.3f, 37.68f, kCyan, "the Bay"},
      {-119.8f, 36.75f, 0, "Fresno"},
      {-122.4f, 40.6f, 0, "Redding"},
      {-117.0f, 34.9f, 0, "Barstow"},
      {-121.6f, 38.1f, 0, "the Delta"},
      {-119.75f, 34.0f, 0, "Santa Cruz Island"},
      {-118.45f, 33.38f, 0, "Santa Catalina Island"},
      {-122.0f, 42.3f, 0, "Oregon"},
      {-117.0f, 38.5f, 0, "Nevada"},
      {-113.5f, 34.0f, 0, "Arizona"},
      {-115.5f, 32.2f, 0, "Mexico"},
      {-116.8f, 32.1f, 0, "Mexico at the coast"},
  };
  for (const auto& p : probes) EXPECT_EQ(At(p.x, p.y), p.colour) << p.what;
}

// Every view with the base map, checked over all its pixels against the
// outline data: no cyan on land or beyond the borders, the sea painted, and a
// second drawing that changes nothing.
TEST_F(BaseMapTest, EveryBaseMapViewFillsOnlyTheSeaAndRedrawsTheSame) {
  int views = 0;
  for (const View& view : Views()) {
    if (!view.base_map) continue;
    SCOPED_TRACE(view.code);
    ++views;
    Apply(con, view);
    Draw(con);
    Apply(other, view);
    Draw(other, true);
    const std::vector<Ground> ground = Classify(con, other);

    const ViewPort& v = con.view_port();
    // Alameda's window shows a strip of the open Pacific at its west edge
    // that no seed inside the window reaches.
    const float unreached_west_of = std::string(view.code) == "AL" ? -122.4f : -180.0f;
    int leaks = 0, sea = 0, sea_cyan = 0;
    std::string first_leak;
    for (int py = v.y1; py <= v.y2; ++py) {
      for (int px = v.x1; px <= v.x2; ++px) {
        const Ground g = ground[static_cast<size_t>(py - v.y1) * (v.x2 - v.x1 + 1) + (px - v.x1)];
        const bool cyan = con.picture().At(px, py) == kCyan;
        if ((g == Ground::kState || g == Ground::kBeyond) && cyan) {
          if (leaks++ == 0) first_leak = std::to_string(px) + "," + std::to_string(py);
        }
        const float x =
            con.world_window().x1 +
            float(px - v.x1) * (con.world_window().x2 - con.world_window().x1) / float(v.x2 - v.x1);
        if (g == Ground::kSea && x >= unreached_west_of) {
          ++sea;
          sea_cyan += cyan;
        }
      }
    }
    EXPECT_EQ(leaks, 0) << "cyan on land, first at pixel " << first_leak;
    // A few pixels of narrow inlets may be cut off at the outline's width.
    if (sea > 0) {
      EXPECT_GE(sea_cyan, sea * 0.995) << sea_cyan << " of " << sea << " sea pixels";
    }

    const std::string before = Pixels();
    Draw(con);
    EXPECT_TRUE(Pixels() == before) << "a second base map changed pixels";
  }
  EXPECT_EQ(views, 32);
}

// Seed 2 lies off San Pablo Bay's north shore; in the whole state its pixel
// must be clear of the shore or the bay stays black.
TEST_F(BaseMapTest, AllOfCaliforniaFillsSanPabloBay) {
  Apply(con, *FindView("AC"));
  Draw(con);
  const PixelPoint seed = con.ToPixel(kOceanSeeds[1].at);
  EXPECT_EQ(con.picture().At(seed.x, seed.y), kCyan);
  // Every pixel whose centre lies in the bay's water, north of Point San Pablo.
  const std::vector<Segment> rings = OutlineRings();
  const ViewPort& v = con.view_port();
  const Console::Window& w = con.world_window();
  const PixelPoint nw = con.ToPixel({-122.5f, 38.16f}), se = con.ToPixel({-122.25f, 37.98f});
  int water = 0, black = 0;
  for (int py = nw.y; py <= se.y; ++py) {
    const double lat = w.y1 + double(v.y2 - py) * (double{w.y2} - w.y1) / (v.y2 - v.y1);
    const std::vector<double> land = Crossings(rings, lat);
    for (int px = nw.x; px <= se.x; ++px) {
      const double lon = w.x1 + double(px - v.x1) * (double{w.x2} - w.x1) / (v.x2 - v.x1);
      if (InsideAt(land, lon)) continue;
      ++water;
      if (con.picture().At(px, py) != kCyan && black++ == 0) {
        ADD_FAILURE() << "first unfilled at pixel " << px << "," << py;
      }
    }
  }
  EXPECT_GT(water, 30);
  EXPECT_EQ(black, 0);
}

TEST_F(BaseMapTest, WindowWithoutSeedShowsTheOutlineOnly) {
  // The Big Sur coast, between seeds 4, 13 and 14: sea, but no seed.
  ApplyWindow(con, -121.9f, 36.0f, -121.4f, 35.7f);
  Draw(con);
  ApplyWindow(other, -121.9f, 36.0f, -121.4f, 35.7f);
  Draw(other, true);
  EXPECT_TRUE(Pixels() == std::string(other.picture().data(),
                                      other.picture().data() + Console::kWidth * Console::kHeight));
  const std::vector<Ground> ground = Classify(con, other);
  EXPECT_GT(std::count(ground.begin(), ground.end(), Ground::kSea), 10000);
  EXPECT_EQ(At(-121.8f, 35.8f), 0);  // sea, unfilled
  EXPECT_EQ(Text(1, 1, 12), "PLOTTING MAP");
}

// The guide view's base map is the outline alone, however the guide was
// reached; the menu and a zoom from it end the guide view, and fill again.
TEST(BaseMapThroughTheShell, OnlyTheGuideViewLeavesTheSeaUnfilled) {
  const struct {
    const char* keys;
    bool filled;
  } kCases[] = {
      {"OO", false}, {"ACO", false},  {"ACo", false},
      {"AC", true},  {"OOMAC", true}, {"OOZ125\\r40\\r120\\r36\\r", true},
  };
  for (const auto& c : kCases) {
    Session s(c.keys);
    s.Run();
    EXPECT_EQ(s.state.guide_view, !c.filled) << c.keys;
    EXPECT_EQ(s.At(-124.0f, 38.0f), c.filled ? kCyan : 0) << c.keys;
    // The outline itself is drawn either way: the Lake Tahoe bend.
    EXPECT_EQ(s.At(-120.0f, 39.0f), kCyan) << c.keys;
  }
}

TEST_F(BaseMapTest, FillsRepaintLinesUnderThemAndTheLastSeedPaintsOregonBlack) {
  // Del Norte: the Oregon corner line is in the window and seed 22 falls on
  // the Oregon side of the Oregon line.
  Apply(con, *FindView("DN"));
  // Grey lines on both sides of the corner line, as county lines would lie.
  con.DrawLine({-124.29f, 42.05f}, {-124.22f, 42.05f}, 7);
  con.DrawLine({-124.19f, 42.05f}, {-123.6f, 42.05f}, 7);
  con.DrawLine({-124.27f, 41.45f}, {-124.27f, 41.7f}, 7);
  EXPECT_EQ(At(-124.25f, 42.05f), 7);
  EXPECT_EQ(At(-123.9f, 42.05f), 7);
  Draw(con);
  EXPECT_EQ(At(-124.25f, 42.05f), kCyan);  // sea north of the corner
  EXPECT_EQ(At(-124.27f, 41.575f), kCyan);
  EXPECT_EQ(At(-123.9f, 42.05f), 0);     // Oregon
  EXPECT_NE(At(-123.9f, 41.7f), kCyan);  // Del Norte county
}

}  // namespace
}  // namespace quavis::testing
