// The grid layer: its table checked against what can be derived from it, and
// its drawing probed pixel by pixel over a few views.
#include "viewer/layers/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/layer_fixture.h"
#include "tests/session.h"
#include "viewer/shell/views.h"

namespace quavis::testing {
namespace {

using grid::Entry;

// The pointers outlive the loop's copy of each table, so the Table1 functions have to return views
// of lasting storage; a container copied into table would be gone before the caller reads an
// entry.
std::vector<const Entry*> AllEntries() {
  std::vector<const Entry*> all;
  for (auto table : {grid::Table1A(), grid::Table1B(), grid::Table1C(), grid::Table1D()}) {
    for (const Entry& e : table) all.push_back(&e);
  }
  return all;
}

// Runs all four parts with the same code, so a test need not know which table holds its view. A
// part whose table lacks the code draws nothing, which the last GridDrawing test checks for codes
// that no table has.
void DrawGrids(Console& con, const std::string& code) {
  Grid1A(con, code);
  Grid1B(con, code);
  Grid1C(con, code);
  Grid1D(con, code);
}

TEST(GridText, AbsoluteValueWithAsManyDecimalsAsNeededAndAtLeastOne) {
  // The sign is dropped, so a label says 118.875 for the meridian -118.875. The list runs from
  // whole numbers, which still get one decimal, to eighths, which need three.
  const std::pair<double, const char*> cases[] = {
      {42, "42.0"},          {37.5, "37.5"},          {-34.25, "34.25"},
      {-118.875, "118.875"}, {-120, "120.0"},         {0.125, "0.125"},
      {-114, "114.0"},       {-122.5 + 0.1, "122.4"},  // a tenth step lands near, not on, the value
      {37.7 + 0.1, "37.8"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(grid::LabelText(value), text) << value;
}

TEST(GridTable, HoldsEveryViewOnceAndTheZoomedCode) {
  std::map<std::string, int> held;
  for (const Entry* e : AllEntries()) ++held[e->code];
  // Indexing held adds a zero for a view that the tables lack, so a missing view fails here and a
  // doubled one shows as 2. The size check after the loop then catches codes that belong to no
  // view.
  for (const View& view : Views()) EXPECT_EQ(held[view.code], 1) << view.code;
  EXPECT_EQ(held["qq"], 1);
  EXPECT_EQ(held.size(), Views().size() + 1);
  // The four sizes add up to 73: 72 views and the zoomed code.
  EXPECT_EQ(grid::Table1A().size(), 16u);
  EXPECT_EQ(grid::Table1B().size(), 22u);
  EXPECT_EQ(grid::Table1C().size(), 18u);
  EXPECT_EQ(grid::Table1D().size(), 17u);
}

TEST(GridTable, LinesFitTheirStepsAndSpanTheViewsWindow) {
  for (const Entry* e : AllEntries()) {
    SCOPED_TRACE(e->code);
    for (const grid::Lines& lines : {e->meridians, e->parallels}) {
      // A line count only makes sense if the range is a whole number of steps: from -122.5 to
      // -122.25 by 0.125 is 2. The tolerance absorbs steps such as 0.1 that have no exact binary
      // form.
      const double steps = (lines.last - lines.first) / lines.step;
      EXPECT_NEAR(steps, std::round(steps), 1e-9);
      EXPECT_GT(lines.Count(), 1);
      // Sixteen is also the number of label cells that the label test walks through for each edge.
      EXPECT_LE(lines.Count(), 16);
    }
    const View* view = FindView(e->code);
    // The zoomed code has no window of its own to compare with; its window comes from the zoom.
    if (view == nullptr) continue;  // "qq"
    EXPECT_EQ(e->span.x1, view->window.x1);
    EXPECT_EQ(e->span.x2, view->window.x2);
    EXPECT_EQ(e->span.y2, view->window.y2);
    // HN's meridians start at 42, below the top of its window.
    EXPECT_EQ(e->span.y1, std::string(e->code) == "HN" ? 42.0f : view->window.y1);
    // Every line lies inside the window, at most on its edge.
    EXPECT_GE(e->meridians.first, view->window.x1);
    EXPECT_LE(e->meridians.last, view->window.x2);
    // y1 is the top of a window and y2 the bottom, so the first parallel is held against y2 and
    // the last against y1.
    EXPECT_GE(e->parallels.first, view->window.y2);
    EXPECT_LE(e->parallels.last, view->window.y1);
  }
}

// A label on the screen: where it starts and what it reads.
struct PlacedLabel {
  // Text cells counted from 1, up to column 80.
  int row, column;
  std::string text;
  bool meridian;
  double value;  // the line it labels, if any
};

// Turns an entry's label cells into screen positions. The at of an edge is the row shared by its
// meridian labels or the column shared by its parallel labels, and cells gives the other
// coordinate line by line: an at of 4 and a cell of 14 place a meridian's label at row 4, column
// 14. An at of 0 means the edge has no labels. Meridians come first, west to east, then parallels,
// south to north; EveryLabelStandsByItsLine relies on that order.
std::vector<PlacedLabel> LineLabels(const Entry& e) {
  std::vector<PlacedLabel> labels;
  for (int i = 0; e.meridian_labels.at != 0 && i < e.meridians.Count(); ++i) {
    const int column = e.meridian_labels.cells[i];
    if (column == grid::kNo) continue;
    labels.push_back({e.meridian_labels.at, column, grid::LabelText(e.meridians.At(i)), true,
                      e.meridians.At(i)});
  }
  for (int i = 0; e.parallel_labels.at != 0 && i < e.parallels.Count(); ++i) {
    const int row = e.parallel_labels.cells[i];
    if (row == grid::kNo) continue;
    labels.push_back(
        {row, e.parallel_labels.at, grid::LabelText(e.parallels.At(i)), false, e.parallels.At(i)});
  }
  return labels;
}

// A cell has three meanings: 0 is unset, kNo says the line goes unlabelled on purpose, and any
// other value is a position. A line added to the table without a cell therefore fails here, while
// one marked kNo passes.
TEST(GridTable, ALabelCellForEveryLineAndNoneBeyond) {
  for (const Entry* e : AllEntries()) {
    SCOPED_TRACE(e->code);
    const std::pair<const grid::Labels*, int> edges[] = {
        {&e->meridian_labels, e->meridians.Count()}, {&e->parallel_labels, e->parallels.Count()}};
    for (const auto& [labels, count] : edges) {
      if (labels->at == 0) {
        for (int8_t cell : labels->cells) EXPECT_EQ(cell, 0);
        continue;
      }
      for (int i = 0; i < 16; ++i) {
        if (i < count) {
          EXPECT_NE(labels->cells[i], 0) << "line " << i << " has no cell";
        } else {
          EXPECT_EQ(labels->cells[i], 0) << "a cell past the last line, " << i;
        }
      }
    }
    const std::string code = e->code;
    const bool unlabelled = code == "AC" || code == "qq";
    EXPECT_EQ(e->meridian_labels.at == 0, unlabelled);
    EXPECT_EQ(e->parallel_labels.at == 0, unlabelled);
    if (e->meridian_labels.at != 0) {
      EXPECT_TRUE(e->meridian_labels.at == 4 || e->meridian_labels.at == 28);
    }
    if (e->parallel_labels.at != 0) {
      // On the right the column depends on the length of the labels: 41.75 from column 75 and 41.0
      // from column 76 both end at column 79.
      EXPECT_TRUE(e->parallel_labels.at == 2 ||
                  (e->parallel_labels.at >= 72 && e->parallel_labels.at <= 76));
    }
  }
}

// The unlabelled lines: the edge meridians of CS and SH, the parallel 42 of
// HN, and every second meridian of LX.
TEST(GridTable, OnlyTheNotedLinesGoWithoutALabel) {
  // A code enters the map only when one of its lines has kNo, so the comparison at the end also
  // proves that the other labelled views have no gaps. The values stand in line order, which for
  // meridians means falling numbers from west to east.
  std::map<std::string, std::vector<std::string>> unlabelled;
  for (const Entry* e : AllEntries()) {
    for (int i = 0; e->meridian_labels.at != 0 && i < e->meridians.Count(); ++i) {
      if (e->meridian_labels.cells[i] == grid::kNo) {
        unlabelled[e->code].push_back(grid::LabelText(e->meridians.At(i)));
      }
    }
    for (int i = 0; e->parallel_labels.at != 0 && i < e->parallels.Count(); ++i) {
      if (e->parallel_labels.cells[i] == grid::kNo) {
        unlabelled[e->code].push_back(grid::LabelText(e->parallels.At(i)));
      }
    }
  }
  const std::map<std::string, std::vector<std::string>> expected = {
      {"CS", {"114.0"}},
      {"SH", {"121.25"}},
      {"HN", {"42.0"}},
      {"LX", {"119.75", "119.5", "119.25", "119.0", "118.75", "118.5", "118.25"}},
  };
  EXPECT_EQ(unlabelled, expected);
}

TEST(GridTable, LabelsStayOnTheScreenInCellsOfTheirOwn) {
  for (const Entry* e : AllEntries()) {
    SCOPED_TRACE(e->code);
    std::vector<PlacedLabel> labels = LineLabels(*e);
    // The labels given as text share the screen with the line labels, so they join the same check.
    // This test does not read their last two fields.
    for (const grid::Text& t : e->texts) labels.push_back({t.row, t.column, t.text, false, 0});
    std::set<std::pair<int, int>> used;
    for (const PlacedLabel& label : labels) {
      EXPECT_GE(label.row, 1);
      EXPECT_LE(label.row, 28) << label.text;
      EXPECT_GE(label.column, 1);
      EXPECT_LE(label.column + static_cast<int>(label.text.size()) - 1, 80) << label.text;
      for (size_t i = 0; i < label.text.size(); ++i) {
        // A label takes one cell per character: 121.25 at column 12 fills columns 12 to 17. The
        // insert reports false when an earlier label already holds the cell.
        EXPECT_TRUE(used.insert({label.row, label.column + static_cast<int>(i)}).second)
            << label.text << " shares a cell at row " << label.row;
      }
    }
  }
}

// In the map area each meridian label starts a few columns west of its line,
// and each parallel label stands on its line's text row or next to it.
TEST(GridTable, EveryLabelStandsByItsLine) {
  HeadlessBackend backend("");
  TestHost host;
  Console con(backend, host);
  con.SetViewPort(1, 33, 638, 478);
  for (const Entry* e : AllEntries()) {
    SCOPED_TRACE(e->code);
    const View* view = FindView(e->code);
    if (view == nullptr) continue;
    // Stops the test on failure, because ToPixel would go on with the window of the view before.
    ASSERT_TRUE(
        con.SetWorldWindow(view->window.x1, view->window.y1, view->window.x2, view->window.y2));
    int last_column = 0;
    // Start values beyond the screen's last row and before its first column, so that the first
    // label of each kind passes the order check.
    int last_row = 99;
    for (const PlacedLabel& label : LineLabels(*e)) {
      if (label.meridian) {
        // A text cell is 8 pixels wide and 16 high: pixel x 100 lies in column 100 / 8 + 1 = 13.
        // Only x is used, so the latitude 35 is a filler, as is -120 for the rows below.
        const int line_column = con.ToPixel({static_cast<float>(label.value), 35}).x / 8 + 1;
        EXPECT_LE(label.column, line_column) << label.text;
        EXPECT_GE(label.column, line_column - 4) << label.text;
        EXPECT_GT(label.column, last_column) << "west to east: " << label.text;
        last_column = label.column;
      } else {
        const int line_row = con.ToPixel({-120, static_cast<float>(label.value)}).y / 16 + 1;
        EXPECT_LE(std::abs(label.row - line_row), 2) << label.text;
        EXPECT_LT(label.row, last_row) << "south to north: " << label.text;
        last_row = label.row;
      }
    }
  }
}

// The labels AC and the border views give by text name lines of the grid.
TEST(GridTable, GivenLabelsReadAsLineValues) {
  for (const Entry* e : AllEntries()) {
    const std::string code = e->code;
    for (const grid::Text& t : e->texts) {
      std::set<std::string> values;
      for (int i = 0; i < e->meridians.Count(); ++i)
        values.insert(grid::LabelText(e->meridians.At(i)));
      for (int i = 0; i < e->parallels.Count(); ++i)
        values.insert(grid::LabelText(e->parallels.At(i)));
      // MO and SS label the state's borders at -120 and 42, off their grids.
      if (code == "MO" || code == "SS") values = {"120.0", "42.0"};
      // Compares text with text, so a label passes whether its value belongs to a meridian or a
      // parallel. The set for MO and SS replaces the grid's values instead of adding to them.
      EXPECT_TRUE(values.count(t.text)) << code << " " << t.text;
    }
  }
}

using GridDrawing = LayerTest;

TEST_F(GridDrawing, AcLabelsEvenDegreesAndLeavesTheBordersToTheOutline) {
  ShowView("AC");
  DrawGrids(con, "AC");
  const std::tuple<int, int, const char*> labels[] = {
      {28, 5, "124.0"}, {28, 19, "122.0"}, {28, 32, "120.0"}, {4, 45, "118.0"},
      {4, 59, "116.0"}, {4, 72, "114.0"},  {25, 2, "34.0"},   {20, 2, "36.0"},
      {15, 2, "38.0"},  {9, 2, "40.0"},    {4, 2, "42.0"},
  };
  for (const auto& [row, column, text] : labels) {
    // Reads six cells whatever the length of the label, so a leftover character after a short one
    // such as 34.0 would show.
    EXPECT_EQ(Text(row, column, 6), std::string(text) + std::string(6 - strlen(text), ' '));
    EXPECT_EQ(con.CellColour(row, column), 14);
  }
  EXPECT_EQ(Text(28, 1, 4), "    ") << "no label for the odd degrees";
  EXPECT_EQ(At(-123, 37), 6);
  // Halfway between two whole degrees of longitude, so the colour can only come from the parallel
  // 35.
  EXPECT_EQ(At(-118.5, 35), 6);
  // The parallel 32 on the bottom row of the map area.
  EXPECT_EQ(con.picture().At(300, 478), 6);
  // The meridian -120 only north of 42 and south of 39.
  EXPECT_EQ(At(-120, 42.3), 6);
  // The gap from 42 to 39 is where the state outline runs; the shell test below finds the
  // outline's colour at this same point.
  EXPECT_EQ(At(-120, 40.5), 0);
  EXPECT_EQ(At(-120, 37), 6);
  // The parallel 42 only west of -124.218 and east of -120 (the labels of
  // row 4 cover it in places).
  EXPECT_EQ(At(-124.93, 42), 6);
  EXPECT_EQ(At(-121.5, 42), 0);
  EXPECT_EQ(At(-117.5, 42), 6);
  // Colour and cursor as left for the command bar: below the last label.
  EXPECT_EQ(con.TextColour(), 14);
  EXPECT_EQ(con.CursorRow(), 5);
  EXPECT_EQ(con.CursorColumn(), 1);
}

TEST_F(GridDrawing, CnDrawsTheBorderPiecesInCyanOverTheBrownGrid) {
  ShowView("CN");
  DrawGrids(con, "CN");
  // Along 42 from west to east the colours go brown, cyan, brown, which pins both ends of the cyan
  // piece.
  EXPECT_EQ(At(-124.5, 42), 6);
  EXPECT_EQ(At(-122.5, 42), 3);
  EXPECT_EQ(At(-119.55, 42), 6);
  // Meridians come after the parallels, so they cross the cyan piece.
  EXPECT_EQ(At(-122, 42), 6);
  // The meridian -120 brown over the full height, cyan again from 42 to 39.
  EXPECT_EQ(At(-120, 42.2), 6);
  EXPECT_EQ(At(-120, 40.5), 3);
  EXPECT_EQ(At(-120, 40), 3) << "the cyan piece is drawn over the parallel";
  EXPECT_EQ(At(-120, 38.5), 6);
  EXPECT_EQ(Text(4, 8, 5), "124.0");
  EXPECT_EQ(Text(4, 70, 5), "120.0");
  EXPECT_EQ(Text(24, 74, 4), "39.0");
  EXPECT_EQ(Text(5, 74, 4), "42.0");
  // The last label printed is 42.0 on row 5, and the cursor is left one row below it.
  EXPECT_EQ(con.CursorRow(), 6);
}

TEST_F(GridDrawing, HnMeridiansStopAtFortyTwoAndItsParallelIsUnlabelled) {
  ShowView("HN");
  DrawGrids(con, "HN");
  EXPECT_EQ(At(-122, 42.2), 0) << "nothing above 42";
  EXPECT_EQ(At(-122, 41.5), 6);
  EXPECT_EQ(At(-120, 40.5), 0);
  EXPECT_EQ(At(-120, 38.5), 6);
  EXPECT_EQ(At(-124.4, 42), 6);
  // The parallel 42 is drawn in two parts with this gap between them, so a probe on each side and
  // one in the middle are needed.
  EXPECT_EQ(At(-122.5, 42), 0);
  EXPECT_EQ(At(-117.5, 42), 6);
  EXPECT_EQ(Text(4, 5, 5), "124.0");
  EXPECT_EQ(Text(9, 76, 4), "41.0");
  // The rows above the label 41.0, where one for the parallel 42 would stand.
  for (int row = 4; row <= 8; ++row) EXPECT_EQ(Text(row, 76, 4), "    ") << row;
  EXPECT_EQ(con.CursorRow(), 10);
}

TEST_F(GridDrawing, MoAlsoLabelsTheStateBorders) {
  ShowView("MO");
  DrawGrids(con, "MO");
  EXPECT_EQ(Text(4, 12, 6), "121.25");
  EXPECT_EQ(Text(4, 64, 6), "120.25");
  EXPECT_EQ(Text(27, 75, 5), "41.25");
  EXPECT_EQ(Text(12, 75, 5), "41.75");
  EXPECT_EQ(Text(4, 75, 5), "120.0");
  EXPECT_EQ(Text(6, 75, 4), "42.0");
  EXPECT_EQ(con.CellColour(6, 75), 14);
  EXPECT_EQ(At(-121, 41.6), 6);
  EXPECT_EQ(At(-121.1, 41.5), 6);
  EXPECT_EQ(At(-120, 41.6), 0) << "no line along the border";
  // The border label on row 6 is printed after the grid's own labels, so the cursor ends on row 7.
  EXPECT_EQ(con.CursorRow(), 7);
}

TEST_F(GridDrawing, ZoomedGridIsFixedAndUnlabelled) {
  // The corners are given as west, top, east, bottom. The lines probed are the meridian -122 and
  // the parallel 38.
  ShowWindow(-122.6, 38.2, -121.7, 37.3);
  DrawGrids(con, "qq");
  EXPECT_EQ(At(-122, 37.5), 6);
  EXPECT_EQ(At(-122.3, 38), 6);
  EXPECT_EQ(At(-122.3, 37.5), 0);
  for (int row = 1; row <= 30; ++row) EXPECT_EQ(con.RowText(row), std::string(80, ' ')) << row;
  // The label colour is set although nothing is printed, unlike for an unknown code, which leaves
  // the colour as it was.
  EXPECT_EQ(con.TextColour(), 14);
}

TEST_F(GridDrawing, CodesInSmallLettersOnlyAndNeverMixed) {
  ShowView("SF");
  // The picture before any grid, kept to measure both what sf draws and that the refused codes
  // draw nothing.
  const std::string blank = Pixels();
  DrawGrids(con, "sf");
  const std::string lower = Pixels();
  EXPECT_NE(lower, blank);
  EXPECT_EQ(Text(4, 14, 5), "122.5");
  EXPECT_EQ(Text(4, 46, 5), "122.4");
  EXPECT_EQ(Text(12, 75, 4), "37.8");

  HeadlessBackend other_backend("");
  Console other(other_backend, host);
  other.SetViewPort(1, 33, 638, 478, 14);
  // Has to be the window that ShowView sets for SF, or the two pictures would differ for reasons
  // unrelated to the letters.
  other.SetWorldWindow(-122.55, 37.875, -122.3, 37.65);
  DrawGrids(other, "SF");
  EXPECT_TRUE(std::string(other.picture().data(), other.picture().data() + 640 * 480) == lower);

  ShowView("SF");
  // Brings the picture back to blank, so that the count of changed pixels starts from 0.
  con.ClearViewPort();
  // Mixed letters, the zoomed code in capitals, an unknown code, an empty one and a single letter.
  // SF itself works in capitals; qq does not.
  for (const char* code : {"Sf", "sF", "QQ", "OO", "", "S"}) {
    const int colour = con.TextColour();
    DrawGrids(con, code);
    EXPECT_EQ(ChangedSince(blank), 0) << code;
    EXPECT_EQ(con.TextColour(), colour) << code;
  }
}

TEST(GridThroughTheShell, GDrawsTheViewsGridAndTheBarComesBack) {
  // The keys AC choose the view and G draws its grid over the outline already on the screen.
  Session s("ACG");
  s.Run();
  EXPECT_EQ(s.Text(28, 5, 5), "124.0");
  EXPECT_EQ(s.Text(4, 2, 4), "42.0");
  EXPECT_EQ(s.At(-123, 37), 6);
  EXPECT_EQ(s.At(-120, 40.5), 3) << "the state's eastern border keeps the outline colour";
  EXPECT_EQ(s.Text(1, 1, 18), "(C)TY (S)QS (F)TS ");
  EXPECT_EQ(s.con.CursorRow(), 1);
  EXPECT_EQ(s.con.CursorColumn(), 77);
  EXPECT_EQ(s.con.beeps(), 0);
}

TEST(GridThroughTheShell, AfterAZoomTheFixedGridIsCroppedByTheZoomWindow) {
  // Z takes west, top, east and bottom, each ended by a carriage return and typed without a minus
  // sign. They make the same window as in ZoomedGridIsFixedAndUnlabelled, so the same points can
  // be probed.
  Session s("ACZ122.6\r38.2\r121.7\r37.3\rG");
  s.Run();
  // The probes below only mean something once the zoom has replaced the code AC.
  ASSERT_EQ(s.state.region_code, "qq");
  EXPECT_EQ(s.At(-122, 37.5), 6);
  EXPECT_EQ(s.At(-122.3, 38), 6);
  EXPECT_EQ(s.At(-122.3, 37.5), 0) << "land between the lines";
  // Starts at row 3 because the command bar occupies the top of the screen.
  for (int row = 3; row <= 30; ++row) EXPECT_EQ(s.Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(s.Text(1, 1, 18), "(C)TY (S)QS (F)TS ");
}

TEST(GridThroughTheShell, ACountyCodeInSmallLettersGetsItsGrid) {
  // The view is chosen in small letters as well, so the lower-case code has to reach the grid
  // tables and still find MO.
  Session s("mog");
  s.Run();
  EXPECT_EQ(s.Text(4, 12, 6), "121.25");
  EXPECT_EQ(s.Text(4, 75, 5), "120.0");
  EXPECT_EQ(s.Text(6, 75, 4), "42.0");
  EXPECT_EQ(s.At(-120.75, 41.6), 6);
  EXPECT_EQ(s.con.beeps(), 0);
}

}  // namespace
}  // namespace quavis::testing
