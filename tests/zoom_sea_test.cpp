// After a zoom the ocean fill paints the sea and nothing else: not the
// state's land, nor Oregon, Nevada, Arizona or Mexico beyond its borders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/outline_rings.h"
#include "tests/session.h"

namespace quavis::testing {
namespace {

constexpr Point kOregonCorner = {-124.207f, 41.996f};
constexpr Point kBorderAtSea = {-117.125f, 32.531f};

// Everything that is not sea: the state and, beyond the lines that close the
// sea off at the Oregon corner (due north) and at the Mexican border (on
// towards (-117, 32)), the land of the neighbours.
std::vector<Segment> NotSea() {
  std::vector<Segment> ring;
  for (const Segment& s : Mainland()) {
    ring.push_back(s);
    if (s.x2 == kBorderAtSea.x && s.y2 == kBorderAtSea.y) break;
  }
  // (-117.125, 32.531) to (-117, 32), carried on to latitude 20.
  const float south_x = kBorderAtSea.x + 0.125f * (kBorderAtSea.y - 20) / 0.531f;
  const std::vector<Point> around = {{south_x, 20}, {-100, 20}, {-100, 60}, {kOregonCorner.x, 60}};
  Point from = kBorderAtSea;
  for (const Point& p : around) {
    ring.push_back({from.x, from.y, p.x, p.y});
    from = p;
  }
  ring.push_back({from.x, from.y, kOregonCorner.x, kOregonCorner.y});
  return ring;
}

enum Place : char { kSea, kState, kNeighbour };

// Along one world latitude, whether each x lies inside the rings, by the
// even-odd count of their crossings.
std::vector<bool> InsideAlong(const std::vector<Segment>& rings, double y,
                              const std::vector<double>& xs) {
  std::vector<double> crossings;
  for (const Segment& s : rings) {
    if ((s.y1 > y) != (s.y2 > y)) {
      crossings.push_back(s.x1 + (y - s.y1) * (double{s.x2} - s.x1) / (double{s.y2} - s.y1));
    }
  }
  std::sort(crossings.begin(), crossings.end());
  std::vector<bool> inside;
  size_t passed = 0;
  for (const double x : xs) {
    while (passed < crossings.size() && crossings[passed] <= x) ++passed;
    inside.push_back(passed % 2);
  }
  return inside;
}

// What each pixel of the view port stands on, from its centre in the world.
std::vector<Place> Places(const Console& con) {
  std::vector<Segment> state = Mainland();
  for (const auto& island : IslandRings()) state.insert(state.end(), island.begin(), island.end());
  const std::vector<Segment> not_sea = NotSea();
  const ViewPort& v = con.view_port();
  const Console::Window& w = con.world_window();
  const double sx = (w.x2 - w.x1) / double(v.x2 - v.x1), sy = (w.y2 - w.y1) / double(v.y2 - v.y1);
  std::vector<double> xs;
  for (int x = v.x1; x <= v.x2; ++x) xs.push_back(w.x1 + (x - v.x1) * sx);
  std::vector<Place> places;
  for (int y = v.y1; y <= v.y2; ++y) {
    const double wy = w.y1 + (v.y2 - y) * sy;
    const std::vector<bool> in_state = InsideAlong(state, wy, xs);
    const std::vector<bool> on_land = InsideAlong(not_sea, wy, xs);
    for (size_t i = 0; i < xs.size(); ++i) {
      places.push_back(in_state[i] ? kState : on_land[i] ? kNeighbour : kSea);
    }
  }
  return places;
}

// Pixels within two of a coast, a border or a closing line, which may go
// either way.
std::vector<bool> NearLines(const Console& con) {
  std::vector<Segment> lines = NotSea();
  lines.insert(lines.end(), kStateOutline5.begin(), kStateOutline5.end());  // the land borders
  for (const auto& island : IslandRings()) lines.insert(lines.end(), island.begin(), island.end());
  const ViewPort& v = con.view_port();
  const int width = v.x2 - v.x1 + 1, height = v.y2 - v.y1 + 1;
  std::vector<bool> near(static_cast<size_t>(width) * height, false);
  auto mark = [&](double px, double py) {
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const int x = static_cast<int>(std::lround(px)) + dx - v.x1;
        const int y = static_cast<int>(std::lround(py)) + dy - v.y1;
        if (x >= 0 && x < width && y >= 0 && y < height)
          near[static_cast<size_t>(y) * width + x] = true;
      }
    }
  };
  const Console::Window& w = con.world_window();
  const double sx = (v.x2 - v.x1) / double(w.x2 - w.x1), sy = (v.y2 - v.y1) / double(w.y2 - w.y1);
  for (const Segment& s : lines) {
    if (std::max(s.x1, s.x2) < w.x1 || std::min(s.x1, s.x2) > w.x2 || std::max(s.y1, s.y2) < w.y1 ||
        std::min(s.y1, s.y2) > w.y2) {
      continue;
    }
    const double ax = v.x1 + (s.x1 - w.x1) * sx, ay = v.y2 - (s.y1 - w.y1) * sy;
    const double bx = v.x1 + (s.x2 - w.x1) * sx, by = v.y2 - (s.y2 - w.y1) * sy;
    const int steps = static_cast<int>(std::ceil(std::hypot(bx - ax, by - ay) * 4)) + 1;
    for (int i = 0; i <= steps; ++i) {
      const double t = double(i) / steps;
      mark(ax + t * (bx - ax), ay + t * (by - ay));
    }
  }
  return near;
}

struct ZoomCase {
  const char* what;
  const char* keys;
  std::vector<Point> open_sea;
};

TEST(ZoomSea, TheFillPaintsTheSeaAndOnlyTheSea) {
  const ZoomCase cases[] = {
      {"the whole state", "ACZ125\r42.5\r113\r32\r", {{-124.5f, 36}, {-120, 33}, {-124.5f, 42.3f}}},
      {"the Mexican border", "ACZ117.5\r33\r116.5\r32.3\r", {{-117.4f, 32.6f}, {-117.3f, 32.35f}}},
      {"from the guide", "OOZ125\r42\r113\r32\r", {{-124.5f, 36}, {-118, 32.5f}}},
      {"the Bay", "ACZ122.6\r38.2\r122\r37.4\r", {{-122.55f, 37.6f}, {-122.3f, 37.7f}}},
      {"the Delta", "ACZ122.5\r38.3\r121.3\r37.8\r", {{-122.375f, 37.85f}}},
      {"the Colorado River", "ACZ118\r35.5\r113.5\r32\r", {{-117.6f, 33}, {-117.4f, 32.2f}}},
      {"beyond the state's window", "ACZ126\r44\r112\r31\r", {{-125.5f, 43.5f}, {-118, 31.5f}}},
  };
  for (const ZoomCase& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(c.keys);
    s.Run();
    ASSERT_EQ(s.state.region_code, "qq");
    const ViewPort& v = s.con.view_port();
    const int width = v.x2 - v.x1 + 1, height = v.y2 - v.y1 + 1;
    const std::vector<Place> places = Places(s.con);
    const std::vector<bool> near = NearLines(s.con);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(y) * width + x;
        if (places[i] == kSea || near[i] || s.Pixel(v.x1 + x, v.y1 + y) != 3) continue;
        if (++wrong <= 3) {
          ADD_FAILURE() << (places[i] == kState ? "cyan state" : "cyan neighbour") << " at pixel "
                        << v.x1 + x << "," << v.y1 + y;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    for (const Point& p : c.open_sea) EXPECT_EQ(s.At(p.x, p.y), 3) << p.x << "," << p.y;
  }
}

}  // namespace
}  // namespace quavis::testing
