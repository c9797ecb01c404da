// Drawing primitives, probed pixel by pixel.
#include <gtest/gtest.h>

#include <random>

#include "backends/headless.h"
#include "common/console.h"
#include "tests/paint_fixture.h"
#include "tests/test_host.h"

namespace quavis {
namespace {

// The console is built from backend and host, so both must stay declared above it. gtest makes a
// new fixture for each test, so no pixel, cursor position or view port carries over.
struct Screen : ::testing::Test {
  HeadlessBackend backend{""};
  testing::TestHost host;
  Console con{backend, host};
  // Takes absolute screen coordinates. Drawing calls count from the view port's corner, so probes
  // and drawing arguments differ by that offset.
  int Px(int x, int y) const { return con.picture().At(x, y); }
};

TEST_F(Screen, ViewPortBorderFramesOutsideTheViewPort) {
  // The frame lies one pixel outside the view port on each side: columns 0 and 639, rows 32 and
  // 479. On a 640 x 480 screen this view port leaves just enough room for it.
  con.SetViewPort(1, 33, 638, 478, 14);
  EXPECT_EQ(Px(0, 32), 14);
  EXPECT_EQ(Px(639, 479), 14);
  EXPECT_EQ(Px(0, 200), 14);
  EXPECT_EQ(Px(639, 200), 14);
  EXPECT_EQ(Px(300, 32), 14);
  EXPECT_EQ(Px(300, 479), 14);
  // The first pixel inside and the one above the top edge stay 0, so the frame is one pixel thick.
  EXPECT_EQ(Px(1, 33), 0);
  EXPECT_EQ(Px(300, 31), 0);
}

TEST_F(Screen, ClearsKeepTheViewPortAndWindowAndClearOnlyWhatTheySay) {
  // With the whole screen at 9, a later 0 proves a pixel was cleared and a 9 proves it was left
  // alone.
  testing::PaintFixture(con, [](Framebuffer& fb) { fb.FillRect({0, 0, 639, 479}, 9); });
  con.SetViewPort(100, 100, 199, 199, 14);
  EXPECT_EQ(Px(150, 150), 9) << "a new view port keeps the contents";
  ASSERT_TRUE(con.SetWorldWindow(0, 0, 10, 10));
  // Both corners given to SetViewPort belong to the view port, so 100 and 199 are cleared while
  // the border at 99 is not.
  con.ClearViewPort();
  EXPECT_EQ(Px(100, 100), 0);
  EXPECT_EQ(Px(199, 199), 0);
  EXPECT_EQ(Px(99, 150), 14) << "the border lies outside";
  EXPECT_EQ(Px(50, 50), 9);
  // Moves the cursor off row 1, column 1 first, or its return there by ClearScreen would not show.
  con.LocateCursor(20, 30);
  con.ClearScreen();
  EXPECT_EQ(Px(50, 50), 0);
  EXPECT_EQ(Px(99, 150), 0);
  EXPECT_EQ(con.CursorRow(), 1);
  EXPECT_EQ(con.CursorColumn(), 1);
  EXPECT_EQ(con.view_port().x1, 100);
  EXPECT_EQ(con.view_port().y2, 199);
  // World x 10 is the right edge of the 0 to 10 window and so lands on pixel 199. A reset window
  // would map it elsewhere.
  EXPECT_EQ(con.ToPixel({10, 0}).x, 199) << "the world window stays";
}

TEST_F(Screen, WorldWindowMapsCornersInEitherOrder) {
  con.SetViewPort(1, 33, 638, 478);
  // World y grows upwards and pixel y downwards: 42.5 maps to the top row 33 and 32 to the bottom
  // row 478. Giving the corners in the other order must not mirror the picture.
  ASSERT_TRUE(con.SetWorldWindow(-125, 42.5f, -113, 32));
  const PixelPoint nw = con.ToPixel({-125, 42.5f});
  const PixelPoint se = con.ToPixel({-113, 32});
  EXPECT_EQ(nw.x, 1);
  EXPECT_EQ(nw.y, 33);
  EXPECT_EQ(se.x, 638);
  EXPECT_EQ(se.y, 478);
  ASSERT_TRUE(con.SetWorldWindow(-113, 32, -125, 42.5f));
  EXPECT_EQ(con.ToPixel({-125, 42.5f}).x, 1);
  EXPECT_EQ(con.ToPixel({-113, 32}).y, 478);
  // A window without width or height has no scale, so it is refused.
  EXPECT_FALSE(con.SetWorldWindow(-120, 30, -120, 40));
  EXPECT_FALSE(con.SetWorldWindow(-121, 30, -120, 30));
  EXPECT_EQ(con.ToPixel({-113, 32}).y, 478) << "a refused window changes nothing";
}

TEST_F(Screen, LinesAreClippedAtTheViewPortEdges) {
  con.SetViewPort(100, 100, 199, 199);
  // 0 to 99 over 100 pixels is one pixel a unit, with y turned over: world (0, 0) is pixel (100,
  // 199) and (99, 99) is (199, 100).
  con.SetWorldWindow(0, 0, 99, 99);
  con.DrawLine({-50, 50}, {150, 50}, 4);  // crosses both side edges
  const int y = con.ToPixel({0, 50}).y;
  EXPECT_EQ(Px(100, y), 4);
  EXPECT_EQ(Px(199, y), 4);
  EXPECT_EQ(Px(99, y), 0);
  EXPECT_EQ(Px(200, y), 0);
  con.DrawLine({-1e9f, -1e9f}, {1e9f, 1e9f}, 2);  // far end points, diagonal
  // The diagonal runs through both corners of the view port. Clipping that bent the line even
  // slightly would miss them, and (99, 200) is its next pixel outside.
  EXPECT_EQ(Px(100, 199), 2);
  EXPECT_EQ(Px(199, 100), 2);
  EXPECT_EQ(Px(99, 200), 0);
  // Nothing else here draws in 5, so a single 5 in the probed row could only come from this line.
  con.DrawLine({200, 0}, {300, 99}, 5);  // wholly outside
  for (int x = 100; x < 200; ++x) EXPECT_NE(Px(x, 150), 5);
}

TEST_F(Screen, BoxAndPointStayInsideTheViewPort) {
  con.SetViewPort(10, 10, 20, 20);
  // Without a world window, -5 to 5 becomes 5 to 15 on the screen. The left and top edges fall
  // before 10 and vanish; the right and bottom ones remain.
  con.DrawBox({-5, -5}, {5, 5}, 15);  // pixel coordinates, relative to the view port
  EXPECT_EQ(Px(15, 12), 15);          // right edge
  EXPECT_EQ(Px(10, 15), 15);          // bottom edge, cut at the view port
  EXPECT_EQ(Px(10, 12), 0) << "the left edge lies outside the view port";
  EXPECT_EQ(Px(9, 15), 0);
  // This is screen pixel (9, 9), one step outside the corner, and must be dropped.
  con.PlotPoint({-1, -1}, 9);
  EXPECT_EQ(Px(9, 9), 0);
  con.PlotPoint({0, 0}, 9);
  EXPECT_EQ(Px(10, 10), 9);
}

TEST_F(Screen, CircleRadiusIsInWorldXUnitsOnBothAxes) {
  con.SetViewPort(0, 0, 400, 200);
  con.SetWorldWindow(0, 0, 40, 40);  // 10 px per x unit, 5 px per y unit
  ASSERT_EQ(con.DrawCircle({20, 20}, 3, 12), Console::CircleResult::kDrawn);
  const PixelPoint c = con.ToPixel({20, 20});
  EXPECT_EQ(Px(c.x + 30, c.y), 12);
  EXPECT_EQ(Px(c.x - 30, c.y), 12);
  // Radius 3 is 30 pixels in x, and the same 30 are used vertically, although 3 units of y would
  // be only 15 pixels.
  EXPECT_EQ(Px(c.x, c.y + 30), 12);
  EXPECT_EQ(Px(c.x, c.y - 30), 12);
  EXPECT_EQ(Px(c.x + 31, c.y), 0);
  EXPECT_EQ(Px(c.x, c.y), 0);
  EXPECT_EQ(con.DrawCircle({20, 20}, -1, 12), Console::CircleResult::kNegativeRadius);
  // At 10 pixels a unit this radius comes to 32,770 pixels, which is reported instead of drawn.
  EXPECT_EQ(con.DrawCircle({20, 20}, 3277, 12), Console::CircleResult::kOverflow);
  EXPECT_EQ(con.DrawCircle({20, 20}, 0, 13), Console::CircleResult::kDrawn);
  EXPECT_EQ(Px(c.x, c.y), 13) << "radius 0 marks the centre pixel";
}

TEST_F(Screen, FloodFillStopsAtItsBorderColourAndAtTheViewPort) {
  con.SetViewPort(0, 0, 639, 479);
  testing::PaintFixture(con, [](Framebuffer& fb) {
    fb.Box({0, 0, 639, 479}, 100, 100, 200, 200, 3);
    fb.Set(150, 150, 6);  // not the border: painted over
  });
  // The arguments are seed, paint and border colour. Paint and border are both 3 here, so only the
  // inside, 101 to 199, shows the fill.
  con.FloodFill({150, 120}, 3, 3);
  EXPECT_EQ(Px(150, 150), 3);
  EXPECT_EQ(Px(101, 101), 3);
  EXPECT_EQ(Px(199, 199), 3);
  EXPECT_EQ(Px(99, 150), 0);
  EXPECT_EQ(Px(201, 150), 0);

  // The view port cuts a region open: the fill stops at its edge.
  con.SetViewPort(300, 300, 350, 350);
  // The seed counts from the view port, so it is screen pixel (310, 310). No pixel of colour 3
  // lies in 300 to 350, which leaves the view port's edge as the only stop.
  con.FloodFill({10, 10}, 4, 3);
  EXPECT_EQ(Px(300, 300), 4);
  EXPECT_EQ(Px(350, 350), 4);
  EXPECT_EQ(Px(299, 320), 0);
  EXPECT_EQ(Px(351, 320), 0);
}

TEST_F(Screen, FloodFillWithOtherPaintThanBorderTerminates) {
  con.SetViewPort(0, 0, 639, 479);
  testing::PaintFixture(con, [](Framebuffer& fb) {
    fb.Box({0, 0, 639, 479}, 10, 10, 50, 50, 3);
    fb.Set(20, 20, 7);
  });
  // Black paint on a black ground looks untouched. A fill that knew finished pixels only by the
  // border colour would keep returning to them.
  con.FloodFill({30, 30}, 0, 3);  // paints black up to cyan
  // The 7 turned black is the visible proof that the fill ran at all.
  EXPECT_EQ(Px(20, 20), 0);
  EXPECT_EQ(Px(10, 30), 3);
  EXPECT_EQ(Px(5, 5), 0);
}

TEST_F(Screen, FloodFillFromOutsideOrOnBorderDoesNothing) {
  con.SetViewPort(100, 100, 200, 200);
  con.FloodFill({-10, -10}, 4);  // seed outside the view port
  EXPECT_EQ(Px(150, 150), 0);
  testing::PaintFixture(con, [](Framebuffer& fb) { fb.Set(150, 150, 3); });
  // Relative (50, 50) is screen pixel (150, 150), just painted in the border colour, so the fill
  // must not spread from it.
  con.FloodFill({50, 50}, 4, 3);  // seed on a border pixel
  EXPECT_EQ(Px(151, 150), 0);
  EXPECT_EQ(Px(150, 150), 3);
}

TEST_F(Screen, TextReplacesPixelsAndIsNotClipped) {
  con.SetViewPort(100, 100, 200, 200);
  testing::PaintFixture(con, [](Framebuffer& fb) { fb.FillRect({0, 0, 639, 479}, 9); });
  con.SetTextColour(14);
  con.LocateCursor(1, 1);
  // A blank is drawn as a full 8 x 16 cell of black over the 9s. That cell lies outside the view
  // port, which text ignores.
  con.PrintText(" ", false);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) ASSERT_EQ(Px(x, y), 0);
  }
  con.PrintText("A", true);
  int yellow = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 8; x < 16; ++x) yellow += Px(x, y) == 14;
  }
  // A lower bound only, so the test does not depend on the exact shape of the letter.
  EXPECT_GT(yellow, 10);
  EXPECT_EQ(con.CursorRow(), 2);
  EXPECT_EQ(con.CursorColumn(), 1);
  EXPECT_EQ(con.CellChar(1, 2), 'A');
  EXPECT_EQ(con.CellColour(1, 2), 14);
}

TEST_F(Screen, EraseToCursorBlanksUpToTheCursor) {
  con.LocateCursor(1, 1);
  con.PrintText(std::string(80, 'x'), true);
  con.LocateCursor(1, 77);
  // With the cursor on column 77, columns 1 to 76 are blanked and the four from 77 to 80 stay.
  con.EraseToCursor();
  EXPECT_EQ(con.RowText(1), std::string(76, ' ') + "xxxx");
  EXPECT_EQ(con.CursorColumn(), 77);
  EXPECT_EQ(con.CursorRow(), 1);
}

TEST_F(Screen, EightyCharactersAndNewlineMoveOneRow) {
  con.LocateCursor(1, 1);
  // Filling column 80 and then ending the line must move down once, not twice: the cursor is on
  // row 2, not 3.
  con.PrintText(std::string(80, '-'), true);
  EXPECT_EQ(con.CursorRow(), 2);
  EXPECT_EQ(con.CursorColumn(), 1);
  con.PrintNumber(3.5f);
  EXPECT_EQ(con.RowText(2).substr(0, 6), " 3.5  ");
  EXPECT_EQ(con.CursorRow(), 3);
}

TEST_F(Screen, PrintingPastTheLastRowScrolls) {
  // Row 30 is the last. Ending its line moves the contents up one row, so the text is found on row
  // 29 and the cursor stays on 30.
  con.LocateCursor(30, 1);
  con.PrintText("bottom", true);
  EXPECT_EQ(con.RowText(29).substr(0, 6), "bottom");
  EXPECT_EQ(con.CursorRow(), 30);
}

// Inside any view port a clipped line is the line the whole screen shows,
// pixel for pixel, and it leaves everything outside the view port alone:
// short lines and long ones, end points on and off the screen.
TEST(LineClipping, InsideTheViewPortAClippedLineIsTheFullScreenLine) {
  // The fixed seed repeats the same lines in each run, so a failure can be reproduced.
  std::mt19937 rng(18);
  std::uniform_real_distribution<double> x(-200, 840), y(-150, 630), d(-40, 40);
  std::uniform_int_distribution<int> px(0, 639), py(0, 479);
  const ViewPort screen{0, 0, 639, 479};
  Framebuffer whole, cut;
  int crossing = 0;
  for (int n = 0; n < 24000; ++n) {
    double x1 = x(rng), y1 = y(rng), x2, y2;
    // Only each twelfth line, 2,000 of the 24,000, gets a second end point of its own anywhere in
    // the range.
    if (n % 12) {  // mostly short lines, as map segments are
      x2 = x1 + d(rng);
      y2 = y1 + d(rng);
    } else {
      x2 = x(rng);
      y2 = y(rng);
    }
    const int vx1 = px(rng), vx2 = px(rng), vy1 = py(rng), vy2 = py(rng);
    const ViewPort vp{std::min(vx1, vx2), std::min(vy1, vy2), std::max(vx1, vx2),
                      std::max(vy1, vy2)};
    whole.Line(screen, x1, y1, x2, y2, 7);
    cut.Line(vp, x1, y1, x2, y2, 7);
    // Both drew inside the line's own box only.
    const int left = std::max(0, static_cast<int>(std::min(x1, x2)) - 1);
    const int right = std::min(639, static_cast<int>(std::max(x1, x2)) + 1);
    const int top = std::max(0, static_cast<int>(std::min(y1, y2)) - 1);
    const int bottom = std::min(479, static_cast<int>(std::max(y1, y2)) + 1);
    bool crossed = false;
    // Scanning only the line's box, widened by a pixel for rounding, keeps 24,000 rounds
    // affordable. For a line wholly left of the screen, say x from -60 to -30, right is -29 and
    // the loop does not run.
    for (int py_ = top; py_ <= bottom; ++py_) {
      for (int px_ = left; px_ <= right; ++px_) {
        const int want = vp.Contains(px_, py_) ? whole.At(px_, py_) : 0;
        ASSERT_EQ(cut.At(px_, py_), want)
            << "line " << x1 << "," << y1 << " - " << x2 << "," << y2 << " in " << vp.x1 << ","
            << vp.y1 << " - " << vp.x2 << "," << vp.y2 << " at " << px_ << "," << py_;
        crossed |= !vp.Contains(px_, py_) && whole.At(px_, py_) != 0 && cut.At(px_, py_) == 0;
      }
    }
    crossing += crossed;
    // The same line in black takes both pictures back to empty.
    whole.Line(screen, x1, y1, x2, y2, 0);
    // Black must hit exactly the pixels the colour did; one left behind could fail the comparison
    // in a later round.
    cut.Line(vp, x1, y1, x2, y2, 0);
  }
  // Guards against an empty success: if few lines lost pixels to the view port, the comparisons
  // above would say little about clipping.
  EXPECT_GT(crossing, 2000) << "many lines cross an edge of their view port";
}

// A line from far off the screen keeps its direction through the screen.
TEST(LineClipping, FarEndPointsStillMeetTheirPixels) {
  const ViewPort screen{0, 0, 639, 479};
  Framebuffer fb;
  // y = x / 2 through the origin, from -1e9 to 1e9.
  fb.Line(screen, -1e9, -5e8, 1e9, 5e8, 5);
  // Only even x are probed, where x / 2 is a whole row; at odd x the rounding would decide.
  for (int x = 0; x < 640; x += 2) EXPECT_EQ(fb.At(x, x / 2), 5) << x;
  Framebuffer none;
  // Almost level and a billion rows below the screen, so clipping must leave nothing of it.
  none.Line(screen, -1e9, 1e9, 1e9, 1e9 + 1, 5);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) ASSERT_EQ(none.At(x, y), 0);
  }
}

}  // namespace
}  // namespace quavis
