// The fault tables FAULT1A..FAULT1D: their blocks, extents, fixed rows and
// invariants checked on the built-in data, and their drawing probed pixel by
// pixel on the headless console.
#include "viewer/layers/fault_lines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/layer_fixture.h"
#include "tests/scratch_dir.h"
#include "tests/session.h"
#include "viewer/shell/geojson_export.h"

namespace quavis::testing {
namespace {

using Pt = std::pair<float, float>;

// Coordinates are compared as exact floats, so two segments join only if both give the very same
// values for the shared point.
Pt Start(const ColouredSegment& s) { return {s.x1, s.y1}; }
Pt End(const ColouredSegment& s) { return {s.x2, s.y2}; }

// The export test drops the first five letters of the name, so FAULT1A becomes 1A and then
// FaultLines1A.
struct Table {
  const char* name;
  ColouredSegmentTable rows;
};

// The order matters: expected values are matched by index, and AllRows and the export test walk
// the tables in this order.
const Table kTables[] = {{"FAULT1A", kFaultLines1A},
                         {"FAULT1B", kFaultLines1B},
                         {"FAULT1C", kFaultLines1C},
                         {"FAULT1D", kFaultLines1D}};

// Copies the rows of the four tables into one list, counted from 0: FAULT1A fills 0 to 150,
// FAULT1B 151 to 332, FAULT1C 333 to 487 and FAULT1D 488 to 653.
std::vector<ColouredSegment> AllRows() {
  std::vector<ColouredSegment> all;
  for (const Table& t : kTables) all.insert(all.end(), t.rows.begin(), t.rows.end());
  return all;
}

// First and last row of each run of rows that join end to start.
std::vector<std::pair<size_t, size_t>> Polylines(std::span<const ColouredSegment> rows) {
  // Indices count from 0 and both ends are included, so a line has last - first + 1 segments. A
  // single segment gives a pair such as {7, 7}.
  std::vector<std::pair<size_t, size_t>> lines;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Row 0 opens the first line, so lines.back() exists whenever the join is tested. Colour plays
    // no part here; another test checks that it stays the same along a line.
    if (i > 0 && End(rows[i - 1]) == Start(rows[i])) {
      lines.back().second = i;
    } else {
      lines.push_back({i, i});
    }
  }
  return lines;
}

// The points of rows first..last (1-based, inclusive) of a table, start to end.
std::vector<Pt> Points(ColouredSegmentTable rows, size_t first, size_t last) {
  // The start of the first row seeds the list, and each row then adds its end: rows 1 to 25 give
  // 26 points. A row that does not join is reported, but the list is still completed.
  std::vector<Pt> points = {Start(rows[first - 1])};
  for (size_t i = first; i <= last; ++i) {
    EXPECT_EQ(Start(rows[i - 1]), points.back()) << "row " << i << " does not join";
    points.push_back(End(rows[i - 1]));
  }
  return points;
}

// Each pair is a colour and the number of consecutive rows that have it. Because rows are drawn in
// table order, moving a block would change which colour wins at a shared point. The counts also
// add up to the table size, for example 25 + 6 + 19 + 67 + 7 + 7 + 20 = 151 for FAULT1A.
TEST(FaultTables, ColourBlocksComeInOrderWithTheirSegmentCounts) {
  const std::vector<std::vector<std::pair<int, int>>> expected = {
      {{4, 25}, {2, 6}, {13, 19}, {2, 67}, {4, 7}, {2, 7}, {13, 20}},
      {{13, 24},
       {2, 8},
       {4, 21},
       {2, 2},
       {4, 12},
       {13, 32},
       {2, 1},
       {4, 7},
       {13, 11},
       {2, 9},
       {4, 23},
       {2, 7},
       {13, 12},
       {2, 13}},
      {{2, 16}, {4, 8}, {13, 131}},
      {{13, 20}, {2, 28}, {4, 19}, {2, 21}, {6, 52}, {13, 19}, {2, 7}},
  };
  for (size_t t = 0; t < 4; ++t) {
    std::vector<std::pair<int, int>> blocks;
    for (const ColouredSegment& s : kTables[t].rows) {
      // A row extends the current block only if the row before it has the same colour, so a colour
      // that returns later opens a new block.
      if (!blocks.empty() && blocks.back().first == s.colour) {
        ++blocks.back().second;
      } else {
        blocks.push_back({s.colour, 1});
      }
    }
    EXPECT_EQ(blocks, expected[t]) << kTables[t].name;
  }
}

// The smallest and largest coordinates are taken over both ends of every row. Each table is split
// into lines by itself here, which gives 36 + 81 + 59 + 61 = 237 lines; the joined list has 235,
// because two lines run on across a table boundary.
TEST(FaultTables, ExtentsAndPolylinesPerTable) {
  struct Expect {
    float x1, x2, y1, y2;
    size_t segments, polylines;
  };
  const Expect expected[] = {{-123.811f, -115.703f, 33.339f, 39.123f, 151, 36},
                             {-120.973f, -115.271f, 32.568f, 35.696f, 182, 81},
                             {-124.217f, -116.217f, 35.136f, 41.055f, 155, 59},
                             {-124.433f, -117.163f, 32.487f, 42.0f, 166, 61}};
  for (size_t t = 0; t < 4; ++t) {
    const auto rows = kTables[t].rows;
    std::vector<float> xs, ys;
    for (const ColouredSegment& s : rows) {
      xs.insert(xs.end(), {s.x1, s.x2});
      ys.insert(ys.end(), {s.y1, s.y2});
    }
    const Expect& e = expected[t];
    SCOPED_TRACE(kTables[t].name);
    EXPECT_EQ(*std::min_element(xs.begin(), xs.end()), e.x1);
    EXPECT_EQ(*std::max_element(xs.begin(), xs.end()), e.x2);
    EXPECT_EQ(*std::min_element(ys.begin(), ys.end()), e.y1);
    EXPECT_EQ(*std::max_element(ys.begin(), ys.end()), e.y2);
    EXPECT_EQ(rows.size(), e.segments);
    EXPECT_EQ(Polylines(rows).size(), e.polylines);
  }
}

TEST(FaultTables, NoRepeatedZeroLengthClosedOrMixedColourLine) {
  const std::vector<ColouredSegment> all = AllRows();
  std::set<std::pair<Pt, Pt>> seen;
  for (size_t i = 0; i < all.size(); ++i) {
    const ColouredSegment& s = all[i];
    EXPECT_TRUE(s.colour == 4 || s.colour == 2 || s.colour == 13 || s.colour == 6) << i;
    EXPECT_NE(Start(s), End(s)) << "zero length at " << i;
    // The set keeps direction, so this finds the same segment drawn the same way twice. The
    // reverse direction needs its own lookup, and looking only at earlier rows is enough, as the
    // later of two such rows always meets the earlier one.
    EXPECT_TRUE(seen.insert({Start(s), End(s)}).second) << "drawn twice at " << i;
    EXPECT_EQ(seen.count({End(s), Start(s)}), 0u) << "drawn back at " << i;
    for (const float v : {s.x1, s.y1, s.x2, s.y2}) {
      const double milli = static_cast<double>(v) * 1000;
      // A float near 124 is off by at most about 0.000004, or 0.004 after multiplying by 1000.
      // That stays below 0.01, while a fourth decimal would show as 0.1 or more.
      EXPECT_NEAR(milli, std::round(milli), 0.01) << "more than three decimals at " << i;
    }
  }
  // The lines come from the joined list, so the two that cross a table boundary are checked as a
  // whole.
  for (const auto& [first, last] : Polylines(all)) {
    std::set<Pt> points = {Start(all[first])};
    for (size_t i = first; i <= last; ++i) {
      EXPECT_EQ(all[i].colour, all[first].colour) << "colour changes at " << i;
      // The insertion fails when the point is already on this line, which rules out closed rings
      // and lines that touch themselves.
      EXPECT_TRUE(points.insert(End(all[i])).second) << "line comes back to a point at " << i;
    }
  }
}

TEST(FaultTables, OnlyTwoLinesRunOnAcrossATableBoundary) {
  for (size_t t = 0; t + 1 < 4; ++t) {
    const bool joins = End(kTables[t].rows.back()) == Start(kTables[t + 1].rows.front());
    // True for 1A to 1B and for 1B to 1C, false for 1C to 1D.
    EXPECT_EQ(joins, t < 2) << kTables[t].name << " to " << kTables[t + 1].name;
  }
}

TEST(FaultTables, PolylineLengthsAndEndPoints) {
  const std::vector<ColouredSegment> all = AllRows();
  const auto lines = Polylines(all);
  std::map<size_t, int> by_length;
  // Lengths of ten and more share the key 10. The four counts checked below cover 184 of the 235
  // lines; the other 51 have four to nine segments.
  for (const auto& [first, last] : lines) ++by_length[std::min<size_t>(last - first + 1, 10)];
  EXPECT_EQ(lines.size(), 235u);
  EXPECT_EQ(by_length[1], 104);
  EXPECT_EQ(by_length[2], 47);
  EXPECT_EQ(by_length[3], 26);
  EXPECT_EQ(by_length[10], 7) << "ten or more";
  EXPECT_EQ(lines.front(), std::make_pair(size_t{0}, size_t{24})) << "the first line has 25";
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_LT(lines[i].second - lines[i].first + 1, 25u) << "the first line is the longest";
  }

  // Counts how many segment ends lie on each point: 1 is a free end, 2 a plain joint, and 3 or 4 a
  // place where lines meet.
  std::map<Pt, int> ends;
  std::map<Pt, std::set<int>> colours;
  for (const ColouredSegment& s : all) {
    for (const Pt& p : {Start(s), End(s)}) {
      ++ends[p];
      colours[p].insert(s.colour);
    }
  }
  std::map<int, int> by_count;
  for (const auto& [p, n] : ends) ++by_count[n];
  EXPECT_EQ(ends.size(), 875u);
  // The counts agree with the tables: 453 + 2 * 413 + 3 * 7 + 4 * 2 = 1308 ends, two for each of
  // the 654 segments.
  EXPECT_EQ(by_count, (std::map<int, int>{{1, 453}, {2, 413}, {3, 7}, {4, 2}}));
  EXPECT_EQ(std::count_if(colours.begin(), colours.end(),
                          [](const auto& c) { return c.second.size() > 1; }),
            4);
}

TEST(FaultTables, FixedRows) {
  // The San Andreas: the first and longest line, through its fixed points.
  const std::vector<Pt> sa = Points(kFaultLines1A, 1, 25);
  EXPECT_EQ(std::vector<Pt>(sa.begin(), sa.begin() + 5), (std::vector<Pt>{{-123.811f, 39.123f},
                                                                          {-123.352f, 38.663f},
                                                                          {-123.028f, 38.339f},
                                                                          {-122.888f, 38.136f},
                                                                          {-122.595f, 37.805f}}));
  EXPECT_EQ(std::vector<Pt>(sa.end() - 3, sa.end()),
            (std::vector<Pt>{{-116.231f, 33.811f}, {-116.0f, 33.582f}, {-115.703f, 33.339f}}));
  for (size_t i = 0; i < 25; ++i) EXPECT_EQ(kFaultLines1A[i].colour, 4);

  // FAULT1A 151 runs on into FAULT1B 1 to 3, in colour 13.
  std::vector<Pt> elsinore = Points(kFaultLines1A, 151, 151);
  const std::vector<Pt> b = Points(kFaultLines1B, 1, 3);
  // The first point of b is left out because it is the end of row 151, already in the list. The
  // join itself is checked by the table boundary test.
  elsinore.insert(elsinore.end(), b.begin() + 1, b.end());
  EXPECT_EQ(elsinore, (std::vector<Pt>{{-117.676f, 33.86f},
                                       {-117.541f, 33.784f},
                                       {-117.379f, 33.676f},
                                       {-117.271f, 33.595f},
                                       {-117.028f, 33.352f}}));
  EXPECT_EQ(kFaultLines1A[150].colour, 13);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(kFaultLines1B[i].colour, 13);
  // The rows just before and just after must not join, so the line is exactly these four segments
  // and no longer.
  EXPECT_NE(End(kFaultLines1A[149]), Start(kFaultLines1A[150]));
  EXPECT_NE(End(kFaultLines1B[2]), Start(kFaultLines1B[3]));

  // The last nine of FAULT1B run on into FAULT1C 1 and 2, in colour 2.
  Points(kFaultLines1B, 174, 182);
  // Row 174 has to open the line. The nine rows from there on were just checked for joins by
  // Points, whose result is not needed.
  EXPECT_NE(End(kFaultLines1B[172]), Start(kFaultLines1B[173]));
  std::vector<Pt> oceanic = Points(kFaultLines1B, 182, 182);
  const std::vector<Pt> c = Points(kFaultLines1C, 1, 2);
  oceanic.insert(oceanic.end(), c.begin() + 1, c.end());
  EXPECT_EQ(
      oceanic,
      (std::vector<Pt>{
          {-120.622f, 35.298f}, {-120.811f, 35.433f}, {-120.973f, 35.568f}, {-121.163f, 35.676f}}));
  for (size_t i = 173; i < 182; ++i) EXPECT_EQ(kFaultLines1B[i].colour, 2);
  EXPECT_EQ(kFaultLines1C[0].colour, 2);
  EXPECT_EQ(kFaultLines1C[1].colour, 2);
  EXPECT_NE(End(kFaultLines1C[1]), Start(kFaultLines1C[2]));

  // FAULT1B 131: the shortest segment, on the meridian -118.
  const ColouredSegment& step = kFaultLines1B[130];
  EXPECT_EQ(Start(step), Pt(-118.0f, 35.271f));
  EXPECT_EQ(End(step), Pt(-118.0f, 35.285f));
  EXPECT_EQ(step.colour, 4);
  for (const ColouredSegment& s : AllRows()) {
    if (&s == &step || (Start(s) == Start(step) && End(s) == End(step))) continue;
    // The step is 0.014 degree long. With three decimals the next possible length is that of a
    // diagonal of 0.010 by 0.010, about 0.01414, so the limit lies between the two.
    EXPECT_GT(std::hypot(s.x2 - s.x1, s.y2 - s.y1), 0.0141f) << s.x1 << " " << s.y1;
  }
}

TEST(FaultTables, BrownBlockIsSixLinesInTheFoothillsBox) {
  // The four blocks in front have 20 + 28 + 19 + 21 = 88 rows, which makes 88 the index of the
  // first row in colour 6. The count over all tables then shows that none lies outside this block.
  const auto block = kFaultLines1D.subspan(88, 52);
  size_t brown = 0;
  for (const ColouredSegment& s : AllRows()) brown += s.colour == 6;
  EXPECT_EQ(brown, 52u);
  std::vector<size_t> lengths;
  for (const auto& [first, last] : Polylines(block)) lengths.push_back(last - first + 1);
  EXPECT_EQ(lengths, (std::vector<size_t>{8, 9, 8, 14, 9, 4}));
  // Each limit starts beyond the values it will meet, so the first row already replaces all four.
  float x1 = 0, x2 = -180, y1 = 90, y2 = 0;
  for (const ColouredSegment& s : block) {
    EXPECT_EQ(s.colour, 6);
    x1 = std::min({x1, s.x1, s.x2});
    x2 = std::max({x2, s.x1, s.x2});
    y1 = std::min({y1, s.y1, s.y2});
    y2 = std::max({y2, s.y1, s.y2});
  }
  EXPECT_EQ(x1, -121.507f);
  EXPECT_EQ(x2, -119.946f);
  EXPECT_EQ(y1, 37.305f);
  EXPECT_EQ(y2, 40.116f);
}

TEST(FaultTables, ThreeColoursMeetNearYuccaValleyGreenLast) {
  const Pt yucca = {-116.406f, 34.136f};
  std::vector<int> colours;
  for (const ColouredSegment& s : AllRows()) {
    if (Start(s) == yucca || End(s) == yucca) colours.push_back(s.colour);
  }
  // Stops the test here if no row matches, since back() must not be called on an empty vector.
  ASSERT_FALSE(colours.empty());
  EXPECT_EQ(std::set<int>(colours.begin(), colours.end()), (std::set<int>{2, 4, 13}));
  // The list follows drawing order, so its last entry is the colour left on the screen at this
  // point. The pixel test below relies on it.
  EXPECT_EQ(colours.back(), 2);
}

class FaultDrawing : public LayerTest {
 protected:
  // Keeps the order 1A to 1D, because a later line paints over an earlier one where they share
  // pixels.
  void DrawAll() {
    FaultLines1A(con);
    FaultLines1B(con);
    FaultLines1C(con);
    FaultLines1D(con);
  }
  // A window of 0.001 degree a pixel around a point, which falls near the
  // middle of its pixel.
  void ShowAround(float x, float y) {
    // The window spans 0.637 by 0.445 degree, one step of 0.001 between neighbouring pixels of the
    // 638 by 446 inside the frame. The point lies 318.2 steps from the left edge, well away from
    // the half step where rounding could move it to the next column.
    ShowWindow(x - 0.3182f, y - 0.2222f, x + 0.3188f, y + 0.2228f);
  }
  int CountColour(int colour) const {
    int n = 0;
    for (int y = 0; y < Console::kHeight; ++y) {
      for (int x = 0; x < Console::kWidth; ++x) n += con.picture().At(x, y) == colour;
    }
    return n;
  }
};

TEST_F(FaultDrawing, SharedPointShowsTheColourOfTheLineDrawnLast) {
  struct Case {
    float x, y;
    int colour;
    std::vector<int> around;  // other colours that reach the window
  };
  const Case cases[] = {
      {-116.406f, 34.136f, 2, {4, 13}},  // red, magenta, then green
      {-117.541f, 33.784f, 13, {}},      // FAULT1A into FAULT1B
      {-120.811f, 35.433f, 2, {}},       // FAULT1B into FAULT1C
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << " " << c.y);
    // Removes the lines of the case before, whose pixels could otherwise be counted in this
    // window.
    con.ClearScreen();
    ShowAround(c.x, c.y);
    const PixelPoint p = con.ToPixel({c.x, c.y});
    EXPECT_EQ(con.ToPixel({c.x + 0.001f, c.y}).x, p.x + 1) << "one pixel a thousandth";
    DrawAll();
    EXPECT_EQ(At(c.x, c.y), c.colour);
    // Shows that the other colours really reach this window, so the colour at the shared point is
    // the result of painting over them and not of missing lines.
    for (const int other : c.around) EXPECT_GT(CountColour(other), 20) << other;
  }
}

TEST_F(FaultDrawing, GarlockStepIsDrawnAlongTheMeridian) {
  ShowAround(-118.0f, 35.278f);
  DrawAll();
  // Probes seven points, 35.272 to 35.284, inside the step that runs from 35.271 to 35.285. At
  // this scale it is about 14 pixels high, and a gap would show.
  for (float y = 35.272f; y < 35.285f; y += 0.002f) EXPECT_EQ(At(-118.0f, y), 4) << y;
}

TEST_F(FaultDrawing, DrawingTwiceChangesNothingAndKeepsTheConsoleState) {
  ShowView("AC");
  con.SetTextColour(11);
  // Window and view port are copied before drawing, so later changes in the console cannot alter
  // the values compared.
  const Console::Window window = con.world_window();
  const ViewPort port = con.view_port();
  const std::string before = Pixels();
  DrawAll();
  const std::string once = Pixels();
  // Without this, a layer that draws nothing would pass the rest of the test.
  EXPECT_GT(ChangedSince(before), 1000);
  DrawAll();
  EXPECT_EQ(ChangedSince(once), 0);
  EXPECT_EQ(con.TextColour(), 11);
  EXPECT_EQ(con.world_window().x1, window.x1);
  EXPECT_EQ(con.world_window().y2, window.y2);
  EXPECT_EQ(con.view_port().x1, port.x1);
  EXPECT_EQ(con.view_port().y2, port.y2);
  for (int x = 0; x <= 639; ++x) {
    EXPECT_EQ(con.picture().At(x, 32), 14) << "frame at " << x;
    EXPECT_EQ(con.picture().At(x, 479), 14) << "frame at " << x;
  }
}

TEST_F(FaultDrawing, TablesOutsideTheWindowDrawNothing) {
  // The easternmost fault point is at -115.271, so longitude alone keeps the tables out; in
  // latitude some of them do reach this window.
  ShowWindow(-115.0f, 42.0f, -113.0f, 40.0f);  // east of every trace
  const std::string empty = Pixels();
  DrawAll();
  EXPECT_EQ(ChangedSince(empty), 0);

  // Only FAULT1D reaches the far north; the others leave it as it was.
  ShowWindow(-124.4f, 42.0f, -120.0f, 41.1f);
  const std::string before = Pixels();
  FaultLines1A(con);
  FaultLines1B(con);
  FaultLines1C(con);
  EXPECT_EQ(ChangedSince(before), 0);
  FaultLines1D(con);
  EXPECT_GT(ChangedSince(before), 100);
}

TEST_F(FaultDrawing, LinesLeavingTheWindowAreDrawnUpToTheFrame) {
  ShowView("LN");
  DrawAll();
  // The San Andreas crosses the LN window from its west edge to its south edge.
  int red_next_to_frame = 0;
  for (int y = 33; y <= 478; ++y) {
    EXPECT_EQ(con.picture().At(0, y), 14) << y;
    // Column 1 and row 478 are the outermost pixels inside the frame. A line clipped correctly
    // leaves colour 4 there where it enters and where it leaves, hence at least two such pixels,
    // and none on the frame itself.
    red_next_to_frame += con.picture().At(1, y) == 4;
  }
  for (int x = 1; x <= 638; ++x) {
    EXPECT_EQ(con.picture().At(x, 479), 14) << x;
    red_next_to_frame += con.picture().At(x, 478) == 4;
  }
  EXPECT_GE(red_next_to_frame, 2);
}

TEST(FaultsThroughTheShell, FDrawsTheFaultsOnceAndReturnsToTheBar) {
  Session plain("AC");
  plain.Run();
  Session once("ACF");
  once.Run();
  // The small letter must work like the capital, and drawing the faults again must leave the
  // picture as it was.
  Session twice("ACFf");
  twice.Run();
  int drawn = 0, redrawn = 0;
  // Starts below the frame's top edge at row 32, so differences in the bar text above do not count
  // as drawing.
  for (int y = 33; y < Console::kHeight; ++y) {
    for (int x = 0; x < Console::kWidth; ++x) {
      drawn += plain.Pixel(x, y) != once.Pixel(x, y);
      redrawn += once.Pixel(x, y) != twice.Pixel(x, y);
    }
  }
  EXPECT_GT(drawn, 1000);
  EXPECT_EQ(redrawn, 0);
  for (const Session* s : {&once, &twice}) {
    EXPECT_EQ(s->Text(1, 1, 18), "(C)TY (S)QS (F)TS ");
    EXPECT_EQ(s->con.CursorColumn(), 77);
    EXPECT_EQ(s->con.beeps(), 0);
  }
}

TEST(FaultExport, OneFeaturePerSegmentWithItsTableIndexAndColour) {
  const ScratchDir dir;
  std::string error;
  ASSERT_TRUE(ExportGeoJson(dir.path(), &error)) << error;
  const std::string s = ReadBytes(dir / "faults.geojson");
  const std::regex feature(
      "\\[\\[([-0-9.e]+), ([-0-9.e]+)\\], \\[([-0-9.e]+), ([-0-9.e]+)\\]\\]\\}, "
      "\"properties\": \\{\"table\": \"(\\w+)\", \"index\": (\\d+), \"colour\": (\\d+)\\}");
  // The iterator refers to both s and feature, so they have to live as long as it is used.
  auto it = std::sregex_iterator(s.begin(), s.end(), feature);
  size_t features = 0;
  for (const Table& t : kTables) {
    const std::string name = std::string("FaultLines") + (t.name + 5);
    for (size_t i = 0; i < t.rows.size(); ++i, ++it, ++features) {
      // Has to stop the test when the matches run out, because the next line reads through the
      // iterator.
      ASSERT_NE(it, std::sregex_iterator()) << name << " " << i + 1;
      const std::smatch& m = *it;
      const ColouredSegment& row = t.rows[i];
      EXPECT_EQ(m[5], name);
      // The index counts from 1 and starts again with each table.
      EXPECT_EQ(std::stoul(m[6]), i + 1);
      EXPECT_EQ(std::stoi(m[7]), row.colour);
      // The printed number must read back as exactly the same float, so the export may not round
      // coordinates.
      EXPECT_EQ(std::stof(m[1]), row.x1);
      EXPECT_EQ(std::stof(m[2]), row.y1);
      EXPECT_EQ(std::stof(m[3]), row.x2);
      EXPECT_EQ(std::stof(m[4]), row.y2);
    }
  }
  // No match may be left over: together with the loop this means one feature per row, 151 + 182 +
  // 155 + 166 = 654.
  EXPECT_EQ(it, std::sregex_iterator());
  EXPECT_EQ(features, 654u);
}

}  // namespace
}  // namespace quavis::testing
