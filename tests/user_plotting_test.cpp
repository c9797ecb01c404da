// Points, lines, zoom and squares through the real shell.
#include "viewer/shell/user_plotting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/session.h"

namespace quavis::testing {
namespace {

// Plays key scripts through whole viewer runs and checks the picture, text rows, view port, clock
// and beep count they leave. A script that stops at a question leaves its prompt on the screen to
// be read; a complete one leaves the new map and the bar. PixelIn works out expected pixels
// without the console, which also serves maps drawn through an earlier window or view port.
// Longitudes are typed without a sign and plotted as negative, so 118.225 lands at -118.225.
constexpr ViewPort kMapArea{1, 33, 638, 478};

// Where a world point falls in a view port showing the window
// (x1, y1)-(x2, y2), rounded as the console rounds.
PixelPoint PixelIn(ViewPort vp, float x1, float y1, float x2, float y2, Point p) {
  // The corners may come in either order, as InAc's latitudes do with 42.5 before 32.
  const double wx1 = std::min(x1, x2), wx2 = std::max(x1, x2);
  const double wy1 = std::min(y1, y2), wy2 = std::max(y1, y2);
  // For AC, longitude -119 gives 1 + 6 * 637 / 12 = 319.5, which lround takes to 320.
  const double x = vp.x1 + (p.x - wx1) * (vp.x2 - vp.x1) / (wx2 - wx1);
  // Screen rows grow downwards while latitude grows upwards, so the lowest latitude falls on y2:
  // in AC 32 gives 478 and 42.5 gives 33.
  const double y = vp.y2 - (p.y - wy1) * (vp.y2 - vp.y1) / (wy2 - wy1);
  return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

// The AC window in the whole map area.
PixelPoint InAc(Point p) { return PixelIn(kMapArea, -125, 42.5, -113, 32, p); }

// Checks the edges one by one so that a failure names the edge that is off; what tells which
// script or reply led to it.
void ExpectViewPort(const Console& con, ViewPort want, const std::string& what) {
  const ViewPort& vp = con.view_port();
  EXPECT_EQ(vp.x1, want.x1) << what;
  EXPECT_EQ(vp.y1, want.y1) << what;
  EXPECT_EQ(vp.x2, want.x2) << what;
  EXPECT_EQ(vp.y2, want.y2) << what;
}

// Keeps the screen as it was shown when a timed pause began.
struct PauseCamera : HeadlessBackend {
  using HeadlessBackend::HeadlessBackend;
  // shown follows each presented frame, while at_pause holds the copy taken when a timed wait
  // began.
  Snapshot shown, at_pause;
  void Present(const Frame& frame) override { shown = Snapshot(frame); }
  InputEvent NextKey(double timeout_s) override {
    // Only a positive timeout counts as a pause. A second timed pause would overwrite the picture,
    // so the script should cause just one.
    if (timeout_s > 0) at_pause = shown;
    return HeadlessBackend::NextKey(timeout_s);
  }
};

// Each script ends just as the question under test is asked, so its prompt is still on row 1 when
// the run is over.
TEST(UserPlotting, EachQuestionShowsItsPromptAndExampleInItsColour) {
  struct Case {
    const char* keys;
    const char* prompt;
    int example_column;  // 0: no example beside this question
    const char* example;
    int colour;
  } cases[] = {
      {"ACP", "WHAT IS THE LONGITUDE? ", 36, "EXAMPLE 118.225", 3},
      {"ACP1\r", "WHAT IS THE LATITUDE? ", 36, "EXAMPLE 34.125 ", 2},
      {"ACP1\r2\r", "NORMAL CIRCLE SIZE IS .05 WHAT SIZE OF A CIRCLE? ", 0, "", 3},
      {"ACL", "WHAT IS POINT ONE LONGITUDE? ", 40, "EXAMPLE 118.225", 3},
      {"ACL1\r", "WHAT IS POINT ONE LATITUDE? ", 40, "EXAMPLE 34.555 ", 2},
      {"ACL1\r2\r", "WHAT IS POINT TWO LONGITUDE? ", 40, "EXAMPLE 119.555", 3},
      {"ACL1\r2\r3\r", "WHAT IS POINT TWO LATITUDE? ", 40, "EXAMPLE 35.555 ", 2},
      {"ACZ", "WHAT IS POINT ONE LONGITUDE? ", 40, "EXAMPLE 123.252", 3},
      {"ACZ1\r", "WHAT IS POINT ONE LATITUDE? ", 40, "EXAMPLE 41.555 ", 2},
      {"ACZ1\r2\r", "WHAT IS POINT TWO LONGITUDE? ", 40, "EXAMPLE 118.449", 3},
      {"ACZ1\r2\r3\r", "WHAT IS POINT TWO LATITUDE? ", 40, "EXAMPLE 35.444 ", 2},
  };
  for (const Case& c : cases) {
    Session s(c.keys);
    s.Run();
    const std::string prompt = c.prompt;
    EXPECT_EQ(s.Text(1, 1, prompt.size()), prompt) << c.keys;
    EXPECT_EQ(s.con.CellColour(1, 1), c.colour) << c.keys;
    if (c.example_column > 0) {
      EXPECT_EQ(s.Text(1, c.example_column, 15), c.example) << c.keys;
      EXPECT_EQ(s.con.CellColour(1, c.example_column), c.colour) << c.keys;
    }
    EXPECT_EQ(s.con.CursorRow(), 1) << c.keys;
    // Columns count from 1: the 23 characters of the first prompt leave the cursor at 24. Showing
    // the example further right must not leave it there.
    EXPECT_EQ(s.con.CursorColumn(), static_cast<int>(prompt.size()) + 1) << c.keys;
  }
}

TEST(PlotTarget, DrawsAWhiteDiscWithABlackCentreAtThePoint) {
  // AC: 637 pixels for 12 degrees, so .5 is a radius of 27 pixels and the
  // centre's .1 one of 5.
  Session s("ACP118.225\r34.125\r.5\r");
  s.Run();
  const PixelPoint c = InAc({-118.225f, 34.125f});
  EXPECT_EQ(s.Pixel(c.x, c.y), 0) << "black centre";
  EXPECT_EQ(s.Pixel(c.x + 3, c.y), 0);
  // Down the screen .5 degrees would be only 21 pixels (445 for 10.5 degrees), so white 26 pixels
  // above the centre shows that the radius comes from the x scale on both axes.
  for (const auto& [dx, dy] : {std::pair{15, 0}, {-15, 0}, {0, 15}, {0, -15}, {26, 0}, {0, -26}}) {
    EXPECT_EQ(s.Pixel(c.x + dx, c.y + dy), 15) << dx << "," << dy;
  }
  // Equal radius on both axes, and nothing past it.
  EXPECT_EQ(s.Pixel(c.x, c.y - 27), 15);
  EXPECT_EQ(s.Pixel(c.x + 27, c.y), 15);
  // 28 is left unchecked, which allows the ring one pixel of rounding.
  EXPECT_NE(s.Pixel(c.x, c.y - 29), 15);
  EXPECT_NE(s.Pixel(c.x + 29, c.y), 15);
  // This point is in the sea, far from the disc; a fill that escaped its ring would have turned it
  // white.
  EXPECT_EQ(s.At(-124, 36), 3) << "the map stays";
  EXPECT_EQ(s.Row(1).substr(0, 5), "(C)TY") << "back at the bar";
  EXPECT_EQ(s.con.beeps(), 0);
}

TEST(PlotTarget, APointOutsideTheWindowDrawsOnlyTheRingInsideAndFillsNothing) {
  // 0.2 degrees west of the window's edge, over the sea: the centre pixel
  // lies outside the view port.
  Session s("ACP125.2\r36\r.5\r");
  s.Run();
  const PixelPoint c = InAc({-125.2f, 36});
  // The test means something only while the centre is off the view port. Here x is 1 - .2 * 53.08,
  // about -10, so the right side of the 27-pixel ring comes in at 17.
  ASSERT_LT(c.x, kMapArea.x1);
  EXPECT_EQ(s.Pixel(c.x + 27, c.y), 15) << "the part of the ring inside";
  EXPECT_EQ(s.Pixel(kMapArea.x1 + 2, c.y), 3) << "inside the ring: sea, unfilled";
  // Column 0 is the yellow frame, one pixel outside the view port, so the ring has to be clipped
  // before it.
  EXPECT_EQ(s.Pixel(0, c.y), 14) << "the frame is not drawn over";
}

TEST(PlotTarget, OverAWhiteLineTheWhiteFillDoesNothing) {
  // A line along 37N, then a disc centred on it: only the black fill runs,
  // along the line's pixels inside the black ring.
  Session s("ACL120\r37\r118\r37\rP119\r37\r.5\r");
  s.Run();
  const PixelPoint c = InAc({-119, 37});
  EXPECT_EQ(s.Pixel(c.x, c.y), 0) << "black centre";
  EXPECT_EQ(s.Pixel(c.x + 3, c.y), 0) << "the line inside the black ring";
  EXPECT_EQ(s.Pixel(c.x + 12, c.y), 15) << "the line past it";
  // The white fill starts on a pixel that already has its border colour and ends at once, so the
  // land between the black centre and the ring stays black.
  EXPECT_EQ(s.Pixel(c.x, c.y - 15), 0) << "no white disc";
  EXPECT_EQ(s.Pixel(c.x, c.y - 27), 15) << "but its ring";
}

TEST(PlotTarget, ASizeTheCircleCannotTakeBeepsAndAsksTheSizeAgain) {
  // Negative, and a pixel radius past 32767 (1000 degrees is 53083 pixels).
  for (const char* size : {"-1", "-.05", "1000", "1E+30"}) {
    Session waiting(std::string("ACP118.225\r34.125\r") + size + "\r");
    waiting.Run();
    EXPECT_EQ(waiting.con.beeps(), 1) << size;
    // The prompt is 49 characters long, so 31 blanks take the comparison to column 80 and any
    // character left of the reply would show.
    EXPECT_EQ(waiting.Row(1),
              "NORMAL CIRCLE SIZE IS .05 WHAT SIZE OF A CIRCLE? " + std::string(31, ' '))
        << size << ": the refused reply is gone";
    EXPECT_EQ(waiting.At(-124, 36), 3) << size << ": the map stays";
    // status starts at -1 and is set only when the viewer throws ProgramEnd, so 0 means a normal
    // end once the script ran out at the question.
    EXPECT_EQ(waiting.status, 0) << size << ": still running";

    // Only the size is typed again. The disc at the first point shows that longitude and latitude
    // were kept.
    Session s(std::string("ACP118.225\r34.125\r") + size + "\r.5\r");
    s.Run();
    const PixelPoint c = InAc({-118.225f, 34.125f});
    EXPECT_EQ(s.Pixel(c.x, c.y), 0) << size;
    EXPECT_EQ(s.Pixel(c.x + 15, c.y), 15) << size << ": the disc of the size asked again";
    EXPECT_EQ(s.Row(1).substr(0, 5), "(C)TY") << size;
  }
}

// Refused replies run down the screen; past row 30 they go on at row 2 and
// the picture stays where the world window puts it.
TEST(PlotTarget, ManyRefusedRepliesNeverScrollTheMap) {
  std::string refusals;
  // Each refusal takes two rows, question n on row 2n - 1 and its message on row 2n. Fifteen fill
  // the 30 rows and the other five go past the end.
  for (int i = 0; i < 20; ++i) refusals += "x\r";
  Session s("ACP" + refusals + "118.225\r34.125\r.5\r");
  s.Run();
  const PixelPoint c = InAc({-118.225f, 34.125f});
  EXPECT_EQ(s.Pixel(c.x, c.y), 0) << "black centre at the point";
  for (const auto& [dx, dy] : {std::pair{15, 0}, {-15, 0}, {0, 15}, {0, -15}}) {
    EXPECT_EQ(s.Pixel(c.x + dx, c.y + dy), 15) << dx << "," << dy;
  }
  // A scroll would lift the frame's bottom line away from here. x 320 is clear of the message on
  // row 30, whose 15 cells end at x 119.
  EXPECT_EQ(s.Pixel(320, 479), 14) << "the frame's bottom row stays";
  // The 15th "Redo from start" takes row 30; the 16th question is back on
  // row 2 and the 21st, answered, on row 12.
  EXPECT_EQ(s.Text(30, 1, 15), "Redo from start");
  EXPECT_EQ(s.Text(2, 1, 24), "WHAT IS THE LONGITUDE? x");
  EXPECT_EQ(s.Text(3, 1, 15), "Redo from start");
  EXPECT_EQ(s.Text(12, 1, 30), "WHAT IS THE LONGITUDE? 118.225");
  EXPECT_EQ(s.Row(1).substr(0, 5), "(C)TY");
}

TEST(PlotUserLine, DrawsAWhiteLineBetweenTheTwoPoints) {
  Session s("ACL120\r37\r118\r35\r");
  s.Run();
  EXPECT_EQ(s.At(-120, 37), 15);
  EXPECT_EQ(s.At(-118, 35), 15);
  // Along the way, white within a pixel of the ideal line.
  for (float t = 0.1f; t < 1; t += 0.1f) {
    const PixelPoint c = s.con.ToPixel({-120 + 2 * t, 37 - 2 * t});
    bool white = false;
    // The line falls about 42 pixels for every 53 across, so it has one pixel in each column and a
    // rounding difference moves it up or down by one.
    for (int dy = -1; dy <= 1; ++dy) white = white || s.Pixel(c.x, c.y + dy) == 15;
    EXPECT_TRUE(white) << t;
  }
  // At -119 the line passes through 36, about 21 pixels below this point.
  EXPECT_EQ(s.At(-119, 36.5f), 0) << "off the line";
  EXPECT_EQ(s.Row(1).substr(0, 5), "(C)TY");
}

// West longitudes as the status line and event files show them, negative,
// mean the same place as typed positive: the same picture and text.
TEST(UserPlotting, ANegativeLongitudeIsTheSameWestLongitude) {
  const struct {
    const char* positive;
    const char* negative;
  } cases[] = {
      {"ACP118.225\r34.125\r.5\r", "ACP-118.225\r34.125\r.5\r"},
      {"ACL120\r37\r118\r35\r", "ACL-120\r37\r-118\r35\r"},
      {"ACL120\r37\r118\r35\r", "ACL120\r37\r-118\r35\r"},
      {"ACZ123.5\r38.5\r121.5\r37\r", "ACZ-123.5\r38.5\r-121.5\r37\r"},
  };
  for (const auto& c : cases) {
    Session positive(c.positive), negative(c.negative);
    positive.Run();
    negative.Run();
    EXPECT_EQ(negative.con.beeps(), 0) << c.negative;
    for (int row = 1; row <= Console::kRows; ++row) {
      EXPECT_EQ(negative.Row(row), positive.Row(row)) << c.negative << " row " << row;
    }
    const Framebuffer& want = positive.con.picture();
    const Framebuffer& got = negative.con.picture();
    EXPECT_TRUE(
        std::equal(got.data(), got.data() + Console::kWidth * Console::kHeight, want.data()))
        << c.negative;
  }
  // The point itself: a white disc round a black centre where the
  // positive reply puts it, not east of the map.
  Session s("ACP-118.225\r34.125\r.5\r");
  s.Run();
  const PixelPoint p = InAc({-118.225f, 34.125f});
  EXPECT_EQ(s.Pixel(p.x, p.y), 0);
  EXPECT_EQ(s.Pixel(p.x + 15, p.y), 15);
}

// The window sorts its corners but row 2 prints them as they were typed, so the second case swaps
// the texts and expects the same bounds.
TEST(ZoomIn, CornersInEitherOrderGiveTheSameWindowAndItsCoordinates) {
  struct Case {
    const char* keys;
    const char* lon1;  // as printed at columns 1, 10, 62 and 72 of row 2
    const char* lat1;
    const char* lon2;
    const char* lat2;
  } cases[] = {
      {"ACZ123.5\r38.5\r121.5\r37\r", " 123.5 ", " 38.5 ", " 121.5 ", " 37 "},
      {"ACZ121.5\r37\r123.5\r38.5\r", " 121.5 ", " 37 ", " 123.5 ", " 38.5 "},
  };
  for (const Case& c : cases) {
    Session s(c.keys);
    s.Run();
    const Console::Window& w = s.con.world_window();
    // The typed corners are whole or half degrees, exact in binary floating point, so they can be
    // compared for equality.
    EXPECT_EQ(w.x1, -123.5f) << c.keys;
    EXPECT_EQ(w.x2, -121.5f) << c.keys;
    EXPECT_EQ(w.y1, 37) << c.keys;
    EXPECT_EQ(w.y2, 38.5f) << c.keys;
    ExpectViewPort(s.con, kMapArea, c.keys);
    EXPECT_EQ(s.state.region_code, "qq") << c.keys;
    // No key follows the last reply, so nothing cuts the pause short.
    EXPECT_DOUBLE_EQ(s.backend.clock(), 2) << c.keys << ": the two-second pause";

    const std::string lon1 = c.lon1, lat1 = c.lat1, lon2 = c.lon2, lat2 = c.lat2;
    EXPECT_EQ(s.Text(2, 1, lon1.size()), lon1) << c.keys;
    EXPECT_EQ(s.Text(2, 10, lat1.size()), lat1) << c.keys;
    EXPECT_EQ(s.Text(2, 29, 24), "  ZOOM-IN CORDINATES    ") << c.keys;
    EXPECT_EQ(s.Text(2, 62, lon2.size()), lon2) << c.keys;
    EXPECT_EQ(s.Text(2, 72, lat2.size()), lat2) << c.keys;
    // Each printed text begins with blanks, so these are the columns of the first visible
    // characters, such as 2 for the text at 1 and 31 for the title at 29.
    for (int col : {2, 11, 31, 63, 73}) EXPECT_EQ(s.con.CellColour(2, col), 14) << col;

    // The base map with the fill: the Pacific and the Bay cyan, land black.
    EXPECT_EQ(s.At(-123.2f, 37.5f), 3) << c.keys;
    EXPECT_EQ(s.At(-122.2f, 37.7f), 3) << c.keys << ": the Bay";
    EXPECT_EQ(s.At(-121.8f, 37.3f), 0) << c.keys;
    EXPECT_EQ(s.Row(1).substr(0, 5), "(C)TY") << c.keys;
  }
}

// The guide's view port is the whole screen; the zoomed map still goes into
// the framed map area and leaves rows 1 and 2 to the bar and the corners.
TEST(ZoomIn, FromTheGuideDrawsIntoTheFramedMapArea) {
  Session s("OOZ125\r42\r113\r32\r");
  s.Run();
  ExpectViewPort(s.con, kMapArea, "after the zoom");
  // The frame lies one pixel outside kMapArea on each side. ASSERT stops at the first wrong pixel
  // instead of reporting hundreds.
  for (int x = 0; x <= 639; ++x) {
    ASSERT_EQ(s.Pixel(x, 32), 14) << "top frame " << x;
    ASSERT_EQ(s.Pixel(x, 479), 14) << "bottom frame " << x;
  }
  for (int y = 32; y <= 479; ++y) {
    ASSERT_EQ(s.Pixel(0, y), 14) << "left frame " << y;
    ASSERT_EQ(s.Pixel(639, y), 14) << "right frame " << y;
  }
  // Text row 2 is pixel rows 16 to 31, just above the frame. A fill still bounded by the guide's
  // view port could reach it.
  int cyan_above = 0;
  for (int y = 16; y < 32; ++y) {
    for (int x = 0; x < 640; ++x) cyan_above += s.Pixel(x, y) == 3;
  }
  EXPECT_EQ(cyan_above, 0) << "no fill in row 2";
  EXPECT_EQ(s.Text(2, 1, 5), " 125 ");
  EXPECT_EQ(s.Text(2, 10, 4), " 42 ");
  EXPECT_EQ(s.Text(2, 29, 24), "  ZOOM-IN CORDINATES    ");
  EXPECT_EQ(s.Text(2, 62, 5), " 113 ");
  EXPECT_EQ(s.Text(2, 72, 4), " 32 ");
  EXPECT_EQ(s.Row(1).substr(0, 5), "(C)TY");
  EXPECT_EQ(s.At(-124.5f, 36), 3) << "the sea";
  EXPECT_EQ(s.At(-119, 36), 0) << "the Central Valley";
}

TEST(ZoomIn, ShowsTheBoxInTheOldWindowDuringThePause) {
  // The script ends with the last corner, so the timed wait that the camera catches is the one
  // before the zoomed map is drawn.
  PauseCamera camera("ACZ123.5\r38.5\r121.5\r37\r");
  TestHost host;
  // Session owns a plain HeadlessBackend, so the console is put together by hand here to run on
  // the camera.
  Console con(camera, host);
  ShellState state;
  EXPECT_THROW(RunViewer(con, state), ProgramEnd);
  const Frame before = camera.at_pause.frame();
  // The middles of the box's four sides. InAc is needed because con has gone over to the zoomed
  // window by the time the picture is examined.
  for (const Point p : {Point{-122.5f, 38.5f}, Point{-121.5f, 37.75f}, Point{-122.5f, 37},
                        Point{-123.5f, 37.75f}}) {
    const PixelPoint px = InAc(p);
    EXPECT_EQ(before.Pixel(px.x, px.y), 15) << p.x << "," << p.y;
  }
  const PixelPoint sea = InAc({-124, 36});
  EXPECT_EQ(before.Pixel(sea.x, sea.y), 3) << "the old map under the box";
  // Sea inside the box: still cyan, where a filled box would be white.
  const PixelPoint inside = InAc({-122.8f, 37.3f});
  EXPECT_EQ(before.Pixel(inside.x, inside.y), 3) << "the box is not filled";
}

TEST(ZoomIn, CornersOnOneLineAskPointTwoAgain) {
  struct Case {
    const char* keys;
    const char* what;
  } cases[] = {
      {"ACZ122\r38\r122\r37\r", "same longitude"},
      {"ACZ122\r38\r121\r38\r", "same latitude"},
      {"ACZ122\r38\r122\r38\r", "same point"},
  };
  for (const Case& c : cases) {
    Session waiting(c.keys);
    waiting.Run();
    EXPECT_EQ(waiting.con.beeps(), 1) << c.what;
    EXPECT_EQ(waiting.Text(1, 1, 29), "WHAT IS POINT TWO LONGITUDE? ") << c.what;
    // The prompt ends at column 29 and the example starts at 40, so these ten cells are where the
    // refused reply stood.
    EXPECT_EQ(waiting.Text(1, 30, 10), std::string(10, ' ')) << c.what << ": reply gone";
    EXPECT_EQ(waiting.Text(1, 40, 15), "EXAMPLE 118.449") << c.what;
    EXPECT_DOUBLE_EQ(waiting.backend.clock(), 0) << c.what << ": no pause";
    EXPECT_EQ(waiting.state.region_code, "AC") << c.what;
    EXPECT_EQ(waiting.At(-124, 36), 3) << c.what << ": the map stays";
    EXPECT_EQ(waiting.At(-122, 38), 15) << c.what << ": point one stays";
    EXPECT_EQ(waiting.status, 0) << c.what;

    // Only point two is typed again. Point one's 122 and 38 must survive the refusal to give the
    // window -122 to -121 by 37 to 38.
    Session s(std::string(c.keys) + "121\r37\r");
    s.Run();
    const Console::Window& w = s.con.world_window();
    EXPECT_EQ(w.x1, -122) << c.what;
    EXPECT_EQ(w.x2, -121) << c.what;
    EXPECT_EQ(w.y1, 37) << c.what;
    EXPECT_EQ(w.y2, 38) << c.what;
    EXPECT_EQ(s.Text(2, 62, 5), " 121 ") << c.what << ": the second point two";
    EXPECT_EQ(s.Text(2, 72, 4), " 37 ") << c.what;
    EXPECT_EQ(s.con.beeps(), 1) << c.what;
  }
}

TEST(ChooseSquare, EachReplyTakesItsSquareFramedInYellow) {
  // Replies 1 to 4 are the quarters of the map area and 5 to 10 its sixths, three across and two
  // down. Neighbours leave one pixel between them, such as x 321 between 320 and 322, for the
  // frame line they share.
  const ViewPort squares[] = {
      {1, 33, 320, 254},    {322, 33, 638, 254},  {1, 256, 320, 478},  {322, 256, 638, 478},
      {1, 33, 213, 254},    {215, 33, 426, 254},  {428, 33, 638, 254}, {1, 256, 213, 478},
      {215, 256, 426, 478}, {428, 256, 638, 478},
  };
  for (int n = 1; n <= 10; ++n) {
    const std::string reply = std::to_string(n);
    const ViewPort& q = squares[n - 1];
    Session s("ACS" + reply + "\r");
    s.Run();
    ExpectViewPort(s.con, q, reply);
    // Runs one pixel past the square at both ends, so the corners of the frame are checked too.
    for (int x = q.x1 - 1; x <= q.x2 + 1; ++x) {
      ASSERT_EQ(s.Pixel(x, q.y1 - 1), 14) << reply << " top " << x;
      ASSERT_EQ(s.Pixel(x, q.y2 + 1), 14) << reply << " bottom " << x;
    }
    for (int y = q.y1 - 1; y <= q.y2 + 1; ++y) {
      ASSERT_EQ(s.Pixel(q.x1 - 1, y), 14) << reply << " left " << y;
      ASSERT_EQ(s.Pixel(q.x2 + 1, y), 14) << reply << " right " << y;
    }
    // AC drew its map here before S was pressed, so sea or outlines left over in the square would
    // be counted.
    int lit = 0;
    for (int y = q.y1; y <= q.y2; ++y) {
      for (int x = q.x1; x <= q.x2; ++x) lit += s.Pixel(x, y) != 0;
    }
    EXPECT_EQ(lit, 0) << reply << ": the square is cleared";
    // The area prompt follows, waiting at column 75.
    EXPECT_EQ(s.Text(1, 45, 35), "ENTER LOCATION OF AREA TO VIEW     ") << reply;
    // The prompt's 30 letters and blanks start at column 45, which puts the reply at 75.
    EXPECT_EQ(s.con.CursorColumn(), 75) << reply;
  }
}

TEST(ChooseSquare, RepliesNotExactlyANumberBeepAndAskAgain) {
  // The reply is matched as text, not by value: 01 and a 1 with a blank on either side are refused
  // although they would read as 1.
  for (const char* reply : {"01", " 1", "11", "1 ", "", "0", "one"}) {
    Session waiting(std::string("ACS") + reply + "\r");
    waiting.Run();
    EXPECT_EQ(waiting.con.beeps(), 1) << '"' << reply << '"';
    EXPECT_EQ(waiting.Text(1, 45, 30), "ENTER SQUARE NUMBER (1-10)    ") << reply;
    EXPECT_EQ(waiting.con.CellColour(1, 45), 2) << reply;
    EXPECT_EQ(waiting.Text(1, 75, 2), "  ") << reply << ": the reply is erased";
    EXPECT_EQ(waiting.con.CursorColumn(), 75) << reply;
    ExpectViewPort(waiting.con, kMapArea, reply);
    EXPECT_EQ(waiting.At(-124, 36), 3) << reply << ": the map stays";

    // The same question takes the second reply, and the single beep shows that 2 was accepted at
    // once.
    Session s(std::string("ACS") + reply + "\r2\r");
    s.Run();
    ExpectViewPort(s.con, {322, 33, 638, 254}, reply);
    EXPECT_EQ(s.con.beeps(), 1) << reply;
  }
}

// A reply that fills the row to column 80, or wraps onto row 2, is erased
// cell by cell before the question comes again.
TEST(ChooseSquare, ALongRefusedReplyIsErasedToItsLastCell) {
  // Six characters from column 75 end exactly at 80, the last cell of the row.
  Session six("ACS123456\r");
  six.Run();
  EXPECT_EQ(six.con.beeps(), 1);
  EXPECT_EQ(six.Text(1, 45, 30), "ENTER SQUARE NUMBER (1-10)    ");
  EXPECT_EQ(six.Text(1, 75, 6), std::string(6, ' ')) << "column 80 too";

  // One more character than the row can hold, so the 7 goes to column 1 of row 2.
  Session seven("ACS1234567\r");
  seven.Run();
  EXPECT_EQ(seven.con.beeps(), 1);
  EXPECT_EQ(seven.Text(1, 75, 6), std::string(6, ' ')) << "the reply's first six cells";
  EXPECT_EQ(seven.Text(2, 1, 1), " ") << "and the wrapped seventh";
  EXPECT_EQ(seven.con.CursorRow(), 1);
  EXPECT_EQ(seven.con.CursorColumn(), 75);

  Session then_one("ACS1234567\r1\r");
  then_one.Run();
  ExpectViewPort(then_one.con, {1, 33, 320, 254}, "square 1 after the refusal");
  // Thirty-six characters from column 45 reach column 80, so the new prompt is also checked for
  // remains of the long reply.
  EXPECT_EQ(then_one.Text(1, 45, 36), "ENTER LOCATION OF AREA TO VIEW      ");
}

TEST(ChooseSquare, TwoSquaresShowTheStateAndSanFranciscoSideBySide) {
  // LN draws the first map. The letters after each square number answer the area prompt, so AC
  // goes into square 1 and SF into square 4.
  Session s("LNS1\rACS4\rSF");
  s.Run();
  ExpectViewPort(s.con, {322, 256, 638, 478}, "square 4");
  // Square 1: the whole state, squeezed.
  const ViewPort one{1, 33, 320, 254};
  // At would use the console's current window, by now San Francisco in square 4, so points of the
  // state in square 1 are worked out with PixelIn.
  auto in_one = [&](Point p) {
    const PixelPoint px = PixelIn(one, -125, 42.5, -113, 32, p);
    return s.Pixel(px.x, px.y);
  };
  EXPECT_EQ(in_one({-124, 36}), 3) << "the Pacific";
  EXPECT_EQ(in_one({-119, 36}), 0) << "the Central Valley";
  EXPECT_EQ(in_one({-116, 40}), 0) << "Nevada";
  // Square 4: San Francisco.
  EXPECT_EQ(s.At(-122.52f, 37.72f), 3) << "the Pacific off the city";
  EXPECT_EQ(s.At(-122.45f, 37.76f), 0) << "the city";
  EXPECT_EQ(s.At(-122.33f, 37.8f), 3) << "the Bay";
  // Squares 2 and 3 keep the empty map of LN; shared frames stay yellow.
  for (const auto& [x, y] : {std::pair{480, 140}, {160, 370}}) EXPECT_EQ(s.Pixel(x, y), 0);
  // x 321 and y 255 are the frame lines between neighbouring squares, checked once on either side
  // of where they cross.
  EXPECT_EQ(s.Pixel(321, 100), 14);
  EXPECT_EQ(s.Pixel(321, 300), 14);
  EXPECT_EQ(s.Pixel(100, 255), 14);
  EXPECT_EQ(s.Pixel(500, 255), 14);
}

TEST(ChooseSquare, TheSquareStaysTheViewPortUntilMenuSquareOrRefusedCode) {
  const ViewPort one{1, 33, 320, 254};
  // The grid, a zoom and a new area stay in square 1, and another S takes the new square. M and
  // the refused xx go back to the map area, while OO brings the guide's own view port.
  struct Case {
    const char* keys;
    ViewPort view_port;
  } cases[] = {
      {"LNS1\rACG", one},
      {"LNS1\rACZ123\r39\r121\r37\r", one},
      {"LNS1\rAC", one},
      {"LNS1\rACS2\r", {322, 33, 638, 254}},
      {"LNS1\rACM", kMapArea},
      {"LNS1\rxx", kMapArea},
      {"LNS1\rOO", {1, 1, 639, 479}},
  };
  for (const Case& c : cases) {
    Session s(c.keys);
    s.Run();
    ExpectViewPort(s.con, c.view_port, c.keys);
  }

  // A zoom in a square clears only the square.
  Session zoom("LNS1\rACZ123\r39\r121\r37\r");
  zoom.Run();
  EXPECT_EQ(zoom.state.region_code, "qq");
  EXPECT_EQ(zoom.At(-122.8f, 37.5f), 3) << "the sea of the zoom in the square";
  // This point is in square 2, which LN left empty, so a clear or fill that ran past square 1
  // could show here.
  EXPECT_EQ(zoom.Pixel(480, 140), 0) << "square 2 untouched";
  EXPECT_EQ(zoom.Pixel(321, 100), 14);

  // After a refused code the next view fills the whole map area again.
  Session refused("LNS1\rxxAC");
  refused.Run();
  EXPECT_EQ(refused.con.beeps(), 2);
  ExpectViewPort(refused.con, kMapArea, "AC after xx");
  EXPECT_EQ(refused.At(-124, 36), 3);
  // This pixel was on the frame between squares 1 and 2. With AC over the whole map area it falls
  // inland, so black means the frame is gone.
  EXPECT_EQ(refused.Pixel(321, 100), 0) << "the square's frame cleared with the map area";

  // OO clears the whole screen, squares included.
  Session guide("LNS1\rOO");
  guide.Run();
  // Column 0 is outside the guide's view port, which starts at 1, so black here shows that
  // clearing is not limited to that port.
  EXPECT_EQ(guide.Pixel(0, 300), 0) << "the map area's frame is gone";
  EXPECT_EQ(guide.state.command_key, "O");
}

}  // namespace
}  // namespace quavis::testing
