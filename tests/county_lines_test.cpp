// The county-line tables COULINN1..COULINS2: sizes, extents, polylines and
// fixed rows of the built-in data, the invariants over all four tables, and
// their drawing on the headless console.
#include "viewer/layers/county_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/layer_fixture.h"
#include "tests/scratch_dir.h"
#include "viewer/shell/geojson_export.h"
#include "viewer/shell/state_outline.h"

namespace quavis::testing {
namespace {

using Pt = std::pair<float, float>;

// Joins and map keys compare ends as exact floats, so two rows meet only where their stored
// coordinates are identical. Pairs order by x, then y.
Pt Start(const Segment& s) { return {s.x1, s.y1}; }
Pt End(const Segment& s) { return {s.x2, s.y2}; }

struct Table {
  const char* name;
  SegmentTable rows;
  void (*draw)(Console&);
};

// The order matters: the expected sizes, the exported names and the index pairs in the tests below
// all refer to these entries by position.
const Table kTables[] = {{"COULINN1", kCountyLinesN1, CountyLinesN1},
                         {"COULINN2", kCountyLinesN2, CountyLinesN2},
                         {"COULINS1", kCountyLinesS1, CountyLinesS1},
                         {"COULINS2", kCountyLinesS2, CountyLinesS2}};

std::vector<Segment> AllRows() {
  std::vector<Segment> all;
  for (const Table& t : kTables) all.insert(all.end(), t.rows.begin(), t.rows.end());
  return all;
}

std::vector<Segment> OutlineRows() {
  std::vector<Segment> all;
  for (SegmentTable t :
       {kStateOutline1, kStateOutline2, kStateOutline3, kStateOutline4, kStateOutline5}) {
    all.insert(all.end(), t.begin(), t.end());
  }
  return all;
}

// Lengths of the runs of rows that join end to start.
std::vector<size_t> PolylineLengths(SegmentTable rows) {
  // Each row either extends the current run or opens a new one, so the lengths add up to the
  // number of rows, and an empty table gives an empty list. Rows A-B, B-C, D-E give {2, 1}. Only
  // end to start counts: two rows that share a start, such as 119 and 120 of COULINS1, fall into
  // different runs.
  std::vector<size_t> lengths;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Row 0 has no predecessor and always opens a run, which also means back() is never called on
    // an empty list.
    if (i > 0 && End(rows[i - 1]) == Start(rows[i])) {
      ++lengths.back();
    } else {
      lengths.push_back(1);
    }
  }
  return lengths;
}

// Distance in degrees from p to the nearest point of s. The projection of p onto the line is t, 0
// at the start and 1 at the end; clamping it keeps the nearest point on the segment. For p = (5,
// 4) and the segment (0, 0)-(2, 0), t is 10 / 4 = 2.5, clamped to 1, and the distance is hypot(-3,
// -4) = 5.
double Distance(Pt p, const Segment& s) {
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1, dd = dx * dx + dy * dy;
  // A segment of zero length would divide by zero here; t = 0 measures to its single point
  // instead.
  double t = dd == 0 ? 0 : ((p.first - s.x1) * dx + (p.second - s.y1) * dy) / dd;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(s.x1 + t * dx - p.first, s.y1 + t * dy - p.second);
}

double DistanceToAny(Pt p, const std::vector<Segment>& rows) {
  // Larger than any distance in degrees on the map, and the result when rows is empty.
  double best = 1e9;
  for (const Segment& s : rows) best = std::min(best, Distance(p, s));
  return best;
}

TEST(CountyLineTables, SizesExtentsAndPolylines) {
  struct Expect {
    float x1, x2, y1, y2;
    std::vector<size_t> polylines;
  };
  const Expect expected[] = {
      {-123.545f, -119.629f, 37.859f, 40.156f, {9, 18, 4, 22, 12, 19, 15, 25, 17, 14, 31, 20, 52}},
      {-124.062f,
       -120.0f,
       38.847f,
       42.0f,
       {12, 17, 11, 15, 25, 6, 7, 26, 24, 6, 16, 28, 24, 3, 31, 34}},
      {-121.81f, -114.4f, 32.6f, 38.7f, {18, 8, 9, 8, 1, 15, 16, 19, 25, 3, 51, 15, 32, 54, 1}},
      {-123.0f,
       -119.023f,
       36.269f,
       38.73f,
       {15, 49, 14, 34, 9, 14, 8, 1, 25, 4, 15, 21, 35, 7, 20, 10}},
  };
  // Each count is also the sum of the polyline lengths above: 9 + 18 + ... + 52 = 258 for
  // COULINN1. A change to a table has to update both.
  const size_t segments[] = {258, 285, 275, 281};
  for (size_t t = 0; t < 4; ++t) {
    SCOPED_TRACE(kTables[t].name);
    const SegmentTable rows = kTables[t].rows;
    std::vector<float> xs, ys;
    for (const Segment& s : rows) {
      xs.insert(xs.end(), {s.x1, s.x2});
      ys.insert(ys.end(), {s.y1, s.y2});
    }
    const Expect& e = expected[t];
    EXPECT_EQ(rows.size(), segments[t]);
    // Exact comparison works because the extremes are stored values, not computed ones, and the
    // expected numbers are float literals too.
    EXPECT_EQ(*std::min_element(xs.begin(), xs.end()), e.x1);
    EXPECT_EQ(*std::max_element(xs.begin(), xs.end()), e.x2);
    EXPECT_EQ(*std::min_element(ys.begin(), ys.end()), e.y1);
    EXPECT_EQ(*std::max_element(ys.begin(), ys.end()), e.y2);
    EXPECT_EQ(PolylineLengths(rows), e.polylines);
  }
  EXPECT_EQ(AllRows().size(), 1099u);
}

TEST(CountyLineTables, FixedRowsStandAtTheirPlaces) {
  struct Row {
    SegmentTable table;
    const char* name;
    size_t first;  // 1-based
    // Corners of one unbroken path: n points describe n - 1 consecutive rows.
    std::vector<Pt> points;
  };
  const Row rows[] = {
      {kCountyLinesN1,
       "the stair that opens COULINN1",
       1,
       {{-123.545f, 38.765f},
        {-123.523f, 38.761f},
        {-123.496f, 38.781f},
        {-123.359f, 38.781f},
        {-123.359f, 38.804f},
        {-123.14f, 38.804f},
        {-123.14f, 38.839f},
        {-123.078f, 38.839f},
        {-123.078f, 38.851f},
        {-122.816f, 38.851f}}},
      {kCountyLinesN2, "from latitude 42", 144, {{-121.445f, 42.0f}, {-121.449f, 41.949f}}},
      {kCountyLinesN2, "along 41.183", 149, {{-121.449f, 41.183f}, {-120.0f, 41.183f}}},
      {kCountyLinesS1, "down to 32.6", 43, {{-116.097f, 33.078f}, {-116.097f, 32.6f}}},
      {kCountyLinesS1, "east to -114.4", 75, {{-115.312f, 34.078f}, {-114.4f, 34.078f}}},
      {kCountyLinesS1, "west along 35.789", 119, {{-120.199f, 35.789f}, {-121.364f, 35.789f}}},
      {kCountyLinesS1, "east along 35.789", 120, {{-120.199f, 35.789f}, {-117.921f, 35.789f}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The last row looked at is first + points - 2, so ten points from row 1 end at row 9. The
    // assertion stops the test before the loop could index past the table.
    ASSERT_LE(r.first + r.points.size() - 2, r.table.size());
    for (size_t k = 0; k + 1 < r.points.size(); ++k) {
      const Segment& s = r.table[r.first - 1 + k];
      EXPECT_EQ(Start(s), r.points[k]) << "row " << r.first + k;
      EXPECT_EQ(End(s), r.points[k + 1]) << "row " << r.first + k;
    }
  }
  // Segment 120 is the longest county segment.
  float longest = 0;
  for (const Segment& s : AllRows())
    longest = std::max(longest, std::hypot(s.x2 - s.x1, s.y2 - s.y1));
  // Both ends of that row lie on latitude 35.789, so its length is just the difference in
  // longitude, 2.278 degrees.
  EXPECT_FLOAT_EQ(longest, -117.921f - -120.199f);
}

TEST(CountyLineTables, EachBoundaryStoredOnceAtThreeDecimals) {
  // Shared by all four tables, so a boundary repeated in a different table is caught as well.
  std::map<std::pair<Pt, Pt>, std::string> seen;
  for (const Table& t : kTables) {
    for (size_t i = 0; i < t.rows.size(); ++i) {
      const Segment& s = t.rows[i];
      const std::string where = std::string(t.name) + " row " + std::to_string(i + 1);
      EXPECT_NE(Start(s), End(s)) << "zero length at " << where;
      const Pt a = Start(s), b = End(s);
      // Putting the smaller end first gives a segment and its reverse the same key, so a boundary
      // stored again in the other direction counts as a repeat.
      const std::pair<Pt, Pt> key = a < b ? std::pair{a, b} : std::pair{b, a};
      // When the key exists, emplace leaves the old entry alone and returns it, so the message can
      // name both places.
      const auto [it, fresh] = seen.emplace(key, where);
      EXPECT_TRUE(fresh) << where << " repeats " << it->second;
      for (const float v : {s.x1, s.y1, s.x2, s.y2}) {
        const double thousandths = static_cast<double>(v) * 1000;
        // Near 120 a float is off by at most about 0.000004, which is 0.004 thousandths and well
        // inside the tolerance. A stray fourth decimal is off by at least 0.1 and fails.
        EXPECT_NEAR(thousandths, std::round(thousandths), 0.05) << v << " at " << where;
      }
    }
  }
}

TEST(CountyLineTables, NoPolylineClosesOrRunsOnIntoTheNextTable) {
  for (size_t t = 0; t < 4; ++t) {
    const SegmentTable rows = kTables[t].rows;
    size_t first = 0;
    for (const size_t n : PolylineLengths(rows)) {
      // first is the index of the run's opening row and first + n - 1 that of its last; first then
      // moves on by n to the next run.
      EXPECT_NE(Start(rows[first]), End(rows[first + n - 1]))
          << kTables[t].name << " polyline from row " << first + 1 << " closes";
      first += n;
    }
  }
  // N1, N2, S1, S2 in table order; S1, S2, N1, N2 as the CTY command draws.
  for (const auto& [a, b] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 0}}) {
    // The four pairs cover both orders: N2 to S1 occurs only in table order, S2 to N1 only in the
    // order of the command.
    EXPECT_NE(End(kTables[a].rows.back()), Start(kTables[b].rows.front()))
        << kTables[a].name << " runs on into " << kTables[b].name;
  }
}

TEST(CountyLineTables, NoSegmentRunsAlongTheStateOutline) {
  const std::vector<Segment> outline = OutlineRows();
  for (const Table& t : kTables) {
    for (size_t i = 0; i < t.rows.size(); ++i) {
      const Segment& s = t.rows[i];
      bool along = true;
      // A row fails only if all five samples lie within 0.0005 degrees of the outline. The inner
      // samples matter: a boundary may touch the outline at both ends and still cross the state
      // between them.
      for (const float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        const Pt p = {s.x1 + f * (s.x2 - s.x1), s.y1 + f * (s.y2 - s.y1)};
        along = along && DistanceToAny(p, outline) < 0.0005;
      }
      EXPECT_FALSE(along) << t.name << " row " << i + 1;
    }
  }
}

// An end that no other segment shares stops at the outline or at another
// boundary, so every county is closed on the map.
TEST(CountyLineTables, FreeEndsReachTheOutlineOrAnotherBoundary) {
  const std::vector<Segment> all = AllRows();
  const std::vector<Segment> outline = OutlineRows();
  // Counts how many segment ends stand at each point. A count of 1 marks a free end; joints and
  // junctions have 2 or more.
  std::map<Pt, int> uses;
  for (const Segment& s : all) {
    ++uses[Start(s)];
    ++uses[End(s)];
  }
  int free_ends = 0;
  for (const auto& [p, n] : uses) {
    if (n != 1) continue;
    ++free_ends;
    double nearest = DistanceToAny(p, outline);
    for (const Segment& s : all) {
      // The segment that owns this end is left out, since its distance would be 0 and the check
      // would pass every time.
      if (Start(s) != p && End(s) != p) nearest = std::min(nearest, Distance(p, s));
    }
    EXPECT_LE(nearest, 0.014) << p.first << ", " << p.second;
  }
  // Without a free end the loop above would have checked nothing.
  EXPECT_GT(free_ends, 0);
}

TEST(CountyLineTables, ExportedAsOneFeaturePerSegmentInTableOrder) {
  ScratchDir dir;
  std::string error;
  ASSERT_TRUE(ExportGeoJson(dir.path(), &error)) << error;
  const std::string text = ReadBytes(dir / "counties.geojson");
  // Captures the four coordinates, then table, index and colour. The iterator below refers to both
  // this pattern and the text, so both must outlive it.
  const std::regex feature(
      "\\[\\[([-0-9.e]+), ([-0-9.e]+)\\], \\[([-0-9.e]+), ([-0-9.e]+)\\]\\]\\}, "
      "\"properties\": \\{\"table\": \"(\\w+)\", \"index\": (\\d+), \"colour\": (\\d+)\\}");
  const char* names[] = {"CountyLinesN1", "CountyLinesN2", "CountyLinesS1", "CountyLinesS2"};
  auto it = std::sregex_iterator(text.begin(), text.end(), feature);
  for (size_t t = 0; t < 4; ++t) {
    // One iterator runs on through all four tables, so a feature that is absent or out of order
    // shows up at the first row it displaces. The index starts again at 1 in each table.
    for (size_t i = 0; i < kTables[t].rows.size(); ++i, ++it) {
      // Must stay an assertion: the end iterator may not be dereferenced on the next line.
      ASSERT_NE(it, std::sregex_iterator()) << names[t] << " " << i + 1;
      const std::smatch& m = *it;
      const Segment& s = kTables[t].rows[i];
      EXPECT_EQ(m[5], names[t]);
      EXPECT_EQ(std::stoul(m[6]), i + 1);
      EXPECT_EQ(m[7], "7");
      // The text has to carry enough digits to give back the identical float.
      EXPECT_EQ(std::stof(m[1]), s.x1);
      EXPECT_EQ(std::stof(m[2]), s.y1);
      EXPECT_EQ(std::stof(m[3]), s.x2);
      EXPECT_EQ(std::stof(m[4]), s.y2);
    }
  }
  // No feature of this form may follow the last row.
  EXPECT_EQ(it, std::sregex_iterator());
}

class CountyLinesDrawing : public LayerTest {};

TEST_F(CountyLinesDrawing, EachTableDrawsAllItsSegmentsInGreyOnTheWholeState) {
  for (const Table& t : kTables) {
    SCOPED_TRACE(t.name);
    con.ClearScreen();
    // Wider than the extents of all the tables (-124.062 to -114.4, 32.6 to 42), so no segment is
    // clipped and both ends of every row must show a pixel.
    ShowWindow(-125, 43, -113, 31);
    t.draw(con);
    for (int y = 33; y <= 478; ++y) {
      for (int x = 1; x <= 638; ++x) {
        const int c = con.picture().At(x, y);
        ASSERT_TRUE(c == 0 || c == 7) << x << "," << y << " is " << c;
      }
    }
    for (size_t i = 0; i < t.rows.size(); ++i) {
      const Segment& s = t.rows[i];
      const PixelPoint a = con.ToPixel({s.x1, s.y1}), b = con.ToPixel({s.x2, s.y2});
      EXPECT_EQ(con.picture().At(a.x, a.y), 7) << "row " << i + 1;
      EXPECT_EQ(con.picture().At(b.x, b.y), 7) << "row " << i + 1;
    }
  }
}

TEST_F(CountyLinesDrawing, LeavesColourWindowAndViewPortAsFound) {
  ShowWindow(-122, 39, -120, 37);
  // Differs from the 7 that the lines are drawn in, so a colour left behind by a table would be
  // noticed.
  con.SetTextColour(5);
  const Console::Window window = con.world_window();
  const ViewPort vp = con.view_port();
  for (const Table& t : kTables) t.draw(con);
  EXPECT_EQ(con.TextColour(), 5);
  EXPECT_EQ(con.world_window().x1, window.x1);
  EXPECT_EQ(con.world_window().y2, window.y2);
  EXPECT_EQ(con.view_port().x1, vp.x1);
  EXPECT_EQ(con.view_port().y2, vp.y2);
}

// The window's latitudes, 41 to 42, do occur in COULINN2. Longitude alone keeps the lines out: the
// easternmost end is at -114.4 and the window begins at -113.
TEST_F(CountyLinesDrawing, NothingVisibleWhereNoSegmentReaches) {
  ShowWindow(-113, 42, -112, 41);  // east of the state
  const std::string before = Pixels();
  for (const Table& t : kTables) t.draw(con);
  EXPECT_EQ(ChangedSince(before), 0);
}

TEST_F(CountyLinesDrawing, SegmentLeavingTheWindowIsClippedAtTheViewPort) {
  // Kern's northern boundary, row 120 of COULINS1, crosses this window.
  ShowWindow(-119.5, 36.2, -118.5, 35.4);
  const std::string before = Pixels();
  CountyLinesS1(con);
  // The row runs from -120.199 to -117.921, past both sides of the window, so it must fill the
  // columns just inside the frame, 1 and 638. The longitude -119 is merely a point inside the
  // window; only y is used.
  const int y = con.ToPixel({-119, 35.789f}).y;
  EXPECT_EQ(con.picture().At(1, y), 7);
  EXPECT_EQ(con.picture().At(638, y), 7);
  EXPECT_EQ(con.picture().At(0, y), 14);  // the frame stays
  EXPECT_EQ(con.picture().At(639, y), 14);
  EXPECT_GT(ChangedSince(before), 0);
}

TEST_F(CountyLinesDrawing, DrawingAgainChangesNoPixel) {
  ShowView("AC");
  for (const Table& t : {kTables[2], kTables[3], kTables[0], kTables[1]}) t.draw(con);
  // Taken after the first pass, so the comparison sees only what the second pass changes. Drawing
  // that toggled pixels instead of setting them would fail here.
  const std::string once = Pixels();
  for (const Table& t : {kTables[2], kTables[3], kTables[0], kTables[1]}) t.draw(con);
  EXPECT_EQ(ChangedSince(once), 0);
}

}  // namespace
}  // namespace quavis::testing
