// The county guide map's texts: every text at its cell in its colour, the
// number 1 in the numeric print form, nothing drawn but the texts, and the
// colour and cursor it leaves.
#include "viewer/layers/county_guide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "tests/layer_fixture.h"

namespace quavis::testing {
namespace {

// Compares the screen that CountyGuide leaves with two tables of expected texts, one for the key,
// title and hint and one for the numbers on the map. The fixture draws the guide afresh before
// each test, and the tests then only read cells, colours, pixels and the cursor. Number 1 is in
// neither map table nor loop, since its print form differs, so it is checked and counted
// separately. A text that moves in the guide must move in its table too.
struct Cell {
  int row, column, colour;
  std::string text;
};

// The key's rows in five blocks round the map, then title and hint.
const std::vector<Cell>& KeyAndTitles() {
  // Rows and columns count from 1. Colour 4 marks the title and the hint, colour 2 the key's rows;
  // the alphabetical test relies on that difference to pick out the key.
  static const std::vector<Cell> cells = {
      {2, 11, 4, "CALIFORNIA COUNTIES"},
      {28, 50, 4, "(M) TO RETURN TO MAP MENU"},
      {2, 35, 2, "1 ALAMEDA       10 FRESNO       23 MENDOCINO"},
      {3, 35, 2, "2 ALPINE        11 GLENN        24 MERCED"},
      {4, 35, 2, "3 AMADOR        12 HUMBOLDT     25 MODOC"},
      {5, 35, 2, "4 BUTTE         13 IMPERIAL     26 MONO"},
      {6, 35, 2, "5 CALAVERAS     14 INYO         27 MONTEREY"},
      {7, 35, 2, "6 COLUSA        15 KERN         28 NAPA"},
      {8, 35, 2, "7 COSTA CONTRA  16 KINGS        29 NEVADA"},
      {9, 35, 2, "8 DEL NORTE     17 LAKE         30 ORANGE"},
      {10, 35, 2, "9 EL DORADO     18 LASSEN       31 PLACER"},
      {11, 51, 2, "19 LOS ANGELES  32 PLUMAS"},
      {12, 51, 2, "20 MADERA       33 RIVERSIDE"},
      {13, 51, 2, "21 MARIN        34 SACRAMENTO"},
      {14, 51, 2, "22 MARIPOSA     35 SAN BENITO"},
      {15, 63, 2, "36 SAN BERNARDINO"},
      {16, 63, 2, "37 SAN DIEGO"},
      {17, 63, 2, "38 SAN FRANCISCO"},
      {18, 63, 2, "39 SAN JOAQUIN"},
      {19, 63, 2, "40 SAN LUIS OBISPO"},
      {14, 1, 2, "41 SAN MATEO"},
      {15, 1, 2, "42 SANTA BARBARA"},
      {16, 1, 2, "43 SANTA CLARA"},
      {17, 1, 2, "44 SANTA CRUZ"},
      {18, 1, 2, "45 SHASTA"},
      {19, 1, 2, "46 SIERRA"},
      {20, 1, 2, "47 SISKIYOU"},
      {21, 1, 2, "48 SOLANO"},
      {22, 1, 2, "49 SONOMA"},
      {23, 1, 2, "50 STANISLAUS"},
      {24, 1, 2, "51 SUTTER"},
      {25, 1, 2, "52 TEHAMA"},
      {26, 1, 2, "53 TRINITY     56 VENTURA"},
      {27, 1, 2, "54 TULARE      57 YOLO"},
      {28, 1, 2, "55 TUOLUMNE    58 YUBA"},
  };
  return cells;
}

// Numbers 2 to 58 on the map (38 has none), as (number, row, column).
const std::vector<Cell>& MapNumbers() {
  static const std::vector<Cell> cells = [] {
    // The order here is number, row, column, while a Cell starts with the row: {2, 12, 35} becomes
    // row 12, column 35, colour 2, text "2".
    const int places[][3] = {
        {2, 12, 35},  {3, 12, 28},  {4, 9, 23},   {5, 13, 30},  {6, 10, 19},  {7, 13, 21},
        {8, 4, 8},    {9, 11, 30},  {10, 16, 36}, {11, 9, 18},  {12, 6, 8},   {13, 25, 64},
        {14, 17, 49}, {15, 20, 41}, {16, 18, 35}, {17, 10, 15}, {18, 6, 29},  {19, 22, 45},
        {20, 15, 34}, {21, 13, 15}, {22, 14, 34}, {23, 10, 11}, {24, 15, 29}, {25, 4, 29},
        {26, 14, 42}, {27, 18, 25}, {28, 12, 18}, {29, 10, 26}, {30, 24, 48}, {31, 10, 29},
        {32, 8, 28},  {33, 24, 59}, {34, 12, 25}, {35, 17, 27}, {36, 21, 59}, {37, 25, 55},
        {39, 13, 25}, {40, 20, 31}, {41, 15, 18}, {42, 21, 34}, {43, 15, 23}, {44, 16, 20},
        {45, 6, 20},  {46, 9, 31},  {47, 4, 16},  {48, 12, 21}, {49, 12, 14}, {50, 14, 26},
        {51, 10, 22}, {52, 8, 18},  {53, 6, 12},  {54, 17, 41}, {55, 13, 34}, {56, 22, 40},
        {57, 11, 20}, {58, 11, 24}};
    std::vector<Cell> out;
    for (const auto& p : places) out.push_back({p[1], p[2], 2, std::to_string(p[0])});
    return out;
  }();
  return cells;
}

class CountyGuideTest : public LayerTest {
 protected:
  void SetUp() override {
    con.SetViewPort(1, 1, 639, 479);
    // A failed assertion here leaves SetUp before the guide is drawn, and GoogleTest then skips
    // the test's body.
    ASSERT_TRUE(con.SetWorldWindow(-125, 43, -113, 31));
    CountyGuide(con);
  }
  void ExpectText(const Cell& c) {
    EXPECT_EQ(Text(c.row, c.column, c.text.size()), c.text) << c.row << "," << c.column;
    for (size_t k = 0; k < c.text.size(); ++k) {
      // The text comparison above covers blanks too, but a blank shows no glyph, so its colour is
      // left unchecked.
      if (c.text[k] == ' ') continue;
      EXPECT_EQ(con.CellColour(c.row, c.column + static_cast<int>(k)), c.colour)
          << c.text << " at " << c.row << "," << c.column + static_cast<int>(k);
    }
  }
};

TEST_F(CountyGuideTest, KeyTitleAndHintAtTheirCellsAndColours) {
  for (const Cell& c : KeyAndTitles()) ExpectText(c);
}

TEST_F(CountyGuideTest, MapNumbersAtTheirCellsInGreen) {
  for (const Cell& c : MapNumbers()) ExpectText(c);
  // 1 in the numeric print form: sign place, digit, trailing blank.
  EXPECT_EQ(Text(14, 21, 3), " 1 ");
  // The digit stands in column 22, between the sign place in 21 and the trailing blank in 23.
  EXPECT_EQ(con.CellColour(14, 22), 2);
}

TEST_F(CountyGuideTest, KeyListsAllCountiesInAlphabeticalOrderOnce) {
  // The number comes first in the pair, so sorting orders the entries by number and not by name.
  std::vector<std::pair<int, std::string>> entries;
  for (const Cell& c : KeyAndTitles()) {
    if (c.colour != 2) continue;
    // Split the row as shown into its "number NAME" entries at the numbers.
    std::istringstream words(Text(c.row, c.column, c.text.size()));
    std::string w;
    while (words >> w) {
      // A word starting with a digit opens an entry and the words after it build the name, so "7
      // COSTA CONTRA  16 KINGS" gives (7, "COSTA CONTRA") and (16, "KINGS"). Each key row must
      // start with a number, or back() would be called on an empty list or extend the previous
      // row's name.
      if (std::isdigit(static_cast<unsigned char>(w[0]))) {
        entries.push_back({std::stoi(w), ""});
      } else {
        std::string& name = entries.back().second;
        name += (name.empty() ? "" : " ") + w;
      }
    }
  }
  // Rows are read across the blocks, giving 1, 10, 23, 2, 11 and so on, so the entries need
  // sorting before they can be compared with their index.
  std::sort(entries.begin(), entries.end());
  ASSERT_EQ(entries.size(), 58u);
  for (size_t i = 0; i < entries.size(); ++i) {
    // With exactly 58 entries, matching each index plus one rules out both gaps and repeated
    // numbers.
    EXPECT_EQ(entries[i].first, static_cast<int>(i) + 1);
    if (i > 0) {
      // The strict comparison also fails when two neighbouring numbers carry the same name.
      EXPECT_LT(entries[i - 1].second, entries[i].second);
    }
  }
}

// No text overwrites another: the screen holds exactly their characters, and
// every pixel outside a written cell stays black.
TEST_F(CountyGuideTest, TextsShareNoCellAndNothingElseIsDrawn) {
  // MapNumbers starts at 2, so the digit 1 has to be added by hand.
  size_t expected = 1;  // the digit of number 1
  for (const auto* list : {&KeyAndTitles(), &MapNumbers()}) {
    for (const Cell& c : *list) {
      // Blanks are left out because the screen count below skips them as well. If two texts put
      // characters in one cell, it counts twice here but once on the screen, and the totals
      // differ.
      expected += static_cast<size_t>(
          std::count_if(c.text.begin(), c.text.end(), [](char ch) { return ch != ' '; }));
    }
  }
  size_t shown = 0;
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int col = 1; col <= Console::kColumns; ++col) {
      // A cell holding character 0 is treated like a blank: it isn't counted, and its pixels must
      // be black.
      if (con.CellChar(row, col) != ' ' && con.CellChar(row, col) != '\0') {
        ++shown;
        continue;
      }
      // Cells count from 1 and pixels from 0, hence the minus one: column 11 starts at pixel 10 *
      // kCellWidth. The assertion stops the test at the first drawn pixel, which avoids a flood of
      // failures.
      for (int y = 0; y < Console::kCellHeight; ++y) {
        for (int x = 0; x < Console::kCellWidth; ++x) {
          ASSERT_EQ(con.picture().At((col - 1) * Console::kCellWidth + x,
                                     (row - 1) * Console::kCellHeight + y),
                    0)
              << "pixel drawn in blank cell " << row << "," << col;
        }
      }
    }
  }
  EXPECT_EQ(shown, expected);
}

TEST_F(CountyGuideTest, LeavesGreenAndTheCursorBelowTheLastNumber) {
  EXPECT_EQ(con.TextColour(), 2);
  // Number 58 is on row 11, so the cursor has moved on to the start of row 12.
  EXPECT_EQ(con.CursorRow(), 12);
  EXPECT_EQ(con.CursorColumn(), 1);
}

}  // namespace
}  // namespace quavis::testing
