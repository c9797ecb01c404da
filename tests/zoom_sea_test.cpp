// After a zoom the ocean fill paints the sea and nothing else: not the
// state's land, nor Oregon, Nevada, Arizona or Mexico beyond its borders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless.h"
#include "tests/ground.h"
#include "tests/session.h"
#include "tests/test_host.h"
#include "viewer/shell/state_outline.h"
#include "viewer/shell/views.h"

namespace quavis::testing {
namespace {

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
    // The same window with nothing but the lines that bound the fill, to
    // leave their pixels out of the judgement.
    HeadlessBackend backend("");
    TestHost host;
    Console lines(backend, host);
    const ViewPort& v = s.con.view_port();
    const Console::Window& w = s.con.world_window();
    lines.SetViewPort(v.x1, v.y1, v.x2, v.y2);
    lines.SetWorldWindow(w.x1, w.y1, w.x2, w.y2);
    DrawClosingLines(lines);
    for (const SegmentTable piece :
         {kStateOutline1, kStateOutline2, kStateOutline3, kStateOutline4, kStateOutline5}) {
      DrawSegments(lines, piece, kCyan);
    }
    const std::vector<Ground> ground = Classify(s.con, lines);
    int leaks = 0;
    for (int y = v.y1; y <= v.y2; ++y) {
      for (int x = v.x1; x <= v.x2; ++x) {
        const Ground g = ground[static_cast<size_t>(y - v.y1) * (v.x2 - v.x1 + 1) + (x - v.x1)];
        if ((g != Ground::kState && g != Ground::kBeyond) || s.Pixel(x, y) != kCyan) continue;
        if (++leaks <= 3) {
          ADD_FAILURE() << (g == Ground::kState ? "cyan state" : "cyan beyond the borders")
                        << " at pixel " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(leaks, 0);
    for (const Point& p : c.open_sea) EXPECT_EQ(s.At(p.x, p.y), kCyan) << p.x << "," << p.y;
  }
}

}  // namespace
}  // namespace quavis::testing
