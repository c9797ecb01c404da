// The names layer: its lists checked for what must hold across them, and
// its drawing over the views whose notes set them apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/layer_fixture.h"
#include "tests/session.h"
#include "viewer/layers/place_names.h"
#include "viewer/shell/views.h"

namespace quavis::testing {
namespace {

using names::NameList;
using names::PlaceName;

// Eighty characters, a full text row. Drawing names blanks the first 76, so "ENU " in columns 77
// to 80 stays on the screen.
constexpr const char* kBar =
    "(C)TY (S)QS (F)TS (E)QS (G)RIDS (T)OWNS (N)AMES (P)TS (L)INES (Z)OOM (M)AP MENU ";

TEST(NamesTable, HoldsEveryViewOnceRegionsAndAlToLaFirst) {
  std::map<std::string, int> held;
  std::vector<std::string> first;
  for (const NameList& list : names::Lists1()) {
    ++held[list.code];
    first.push_back(list.code);
  }
  for (const NameList& list : names::Lists2()) ++held[list.code];
  // A view without a list gets a zero entry from operator[] and fails here. A list whose code
  // belongs to no view makes the map larger than Views() and fails the size check that follows.
  for (const View& view : Views()) EXPECT_EQ(held[view.code], 1) << view.code;
  EXPECT_EQ(held.size(), Views().size());
  EXPECT_EQ(names::Lists1().size(), 33u);
  EXPECT_EQ(names::Lists2().size(), 39u);
  // The first operation holds the region views and the counties AL to LA.
  std::set<std::string> views_to_la;
  for (size_t i = 0; i < 33; ++i) views_to_la.insert(Views()[i].code);
  // Compared as sets, so the order of the lists within the first operation is left free. Index 32,
  // the last of the 33, must be LA.
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()), views_to_la);
  EXPECT_EQ(Views()[32].code, std::string("LA"));
}

// The pointers are used after the local lists variable is gone. This relies on Lists1 and Lists2
// giving views of lasting storage, not containers of their own.
std::vector<const NameList*> AllLists() {
  std::vector<const NameList*> all;
  for (auto lists : {names::Lists1(), names::Lists2()}) {
    for (const NameList& list : lists) all.push_back(&list);
  }
  return all;
}

TEST(NamesTable, NamesStayInsideTheMapInCellsOfTheirOwn) {
  for (const NameList* list : AllLists()) {
    SCOPED_TRACE(list->code);
    EXPECT_FALSE(list->names.empty());
    std::set<std::pair<int, int>> used;
    for (const PlaceName& name : list->names) {
      const int length = static_cast<int>(std::string(name.text).size());
      EXPECT_GT(length, 0);
      EXPECT_GE(name.row, 4) << name.text;
      EXPECT_LE(name.row, 28) << name.text;
      EXPECT_GE(name.column, 2) << name.text;
      EXPECT_LE(name.column + length - 1, 79) << name.text;
      // Each character, spaces included, claims its cell, and insert reports false for a cell
      // already claimed. "Mexico" at row 20, column 3 claims columns 3 to 8.
      for (int i = 0; i < length; ++i) {
        EXPECT_TRUE(used.insert({name.row, name.column + i}).second)
            << name.text << " shares a cell at row " << name.row;
      }
      // Mexico in EC is the one name with a colour of its own. The others carry kInForce in place
      // of a colour number.
      const bool mexico = std::string(list->code) == "EC" && std::string(name.text) == "Mexico";
      EXPECT_EQ(name.colour, mexico ? 4 : names::kInForce) << name.text;
    }
  }
}

// Where world points fall in the map area showing a view's window.
struct ViewPixels {
  explicit ViewPixels(const View& view) {
    // Pixels 33 to 478 are text rows 3 to 30 at 16 pixels a row, so cells and map points can be
    // compared directly.
    con.SetViewPort(1, 33, 638, 478);
    con.SetWorldWindow(view.window.x1, view.window.y1, view.window.x2, view.window.y2);
  }
  PixelPoint ToPixel(Point p) const { return con.ToPixel(p); }
  // Members are built in the order declared, and con is built from backend and host, so it must
  // stay below them.
  HeadlessBackend backend{""};
  TestHost host;
  Console con{backend, host};
};

TEST(NamesTable, NineViewsMarkTheirTownsInTheirStyle) {
  struct Style {
    float radius;
    bool filled;
  };
  // A view missing from this map must have no markers at all. The radii are compared exactly, so
  // they have to be float literals like those in the lists.
  const std::map<std::string, Style> styles = {
      {"AC", {0.05f, false}},  {"CN", {0.03f, true}},   {"CE", {0.03f, true}},
      {"CS", {0.03f, true}},   {"HN", {0.03f, false}},  {"HS", {0.03f, false}},
      {"PC", {0.005f, false}}, {"LN", {0.005f, false}}, {"SL", {0.005f, false}},
  };
  for (const NameList* list : AllLists()) {
    const std::string code = list->code;
    SCOPED_TRACE(code);
    const auto style = styles.find(code);
    if (style == styles.end()) {
      EXPECT_EQ(list->markers.radius, 0);
      for (const PlaceName& name : list->names) EXPECT_FALSE(name.marker) << name.text;
      continue;
    }
    EXPECT_EQ(list->markers.radius, style->second.radius);
    EXPECT_EQ(list->markers.filled, style->second.filled);
    // Only CS prints some names ahead of their markers. The drawing test further down shows the
    // effect on the picture.
    EXPECT_EQ(list->printed_first, code == "CS" ? 5 : 0);
    const View* view = FindView(code);
    ASSERT_NE(view, nullptr);
    const ViewPixels con(*view);
    for (const PlaceName& name : list->names) {
      const std::string text = name.text;
      // SL marks Wallace Creek alone; the other views every name.
      EXPECT_EQ(bool(name.marker), code != "SL" || text == "Wallace Creek") << text;
      // A name without a marker has no point to check, and the lines below dereference it.
      if (!name.marker) continue;
      EXPECT_GT(name.marker->x, view->window.x1) << text;
      EXPECT_LT(name.marker->x, view->window.x2) << text;
      // y1 is the northern edge and y2 the southern, so latitude must lie below y1 and above y2. A
      // marker exactly on an edge fails too.
      EXPECT_GT(name.marker->y, view->window.y2) << text;
      EXPECT_LT(name.marker->y, view->window.y1) << text;
      // The name is printed next to its marker.
      const PixelPoint p = con.ToPixel(*name.marker);
      // Pixels count from 0 and cells from 1: pixel (100, 100) lies in row 100 / 16 + 1 = 7 and
      // column 100 / 8 + 1 = 13.
      const int row = p.y / 16 + 1;
      const int column = p.x / 8 + 1;
      const int end = name.column + static_cast<int>(text.size()) - 1;
      EXPECT_LE(std::abs(name.row - row), 4) << text;
      // The marker may lie beside any letter of the name or up to four columns beyond either end,
      // and up to four rows above or below.
      EXPECT_GE(column, name.column - 4) << text;
      EXPECT_LE(column, end + 4) << text;
    }
  }
}

// No two labels of a view would sit nearer their markers with their cells
// swapped: each name stands by its own town, not by a neighbour's.
TEST(NamesTable, NoTwoNamesStandByEachOthersMarkers) {
  for (const NameList* list : AllLists()) {
    const std::string code = list->code;
    // SL is passed over because most of its names have no marker to dereference in the loops
    // below.
    if (list->markers.radius == 0 || code == "SL") continue;
    SCOPED_TRACE(code);
    const View* view = FindView(code);
    ASSERT_NE(view, nullptr);
    const ViewPixels con(*view);
    // Pixel distance from a marker to the nearest pixel of a text at a cell.
    auto distance = [&](Point marker, const char* text, int row, int column) {
      const PixelPoint p = con.ToPixel(marker);
      const int left = (column - 1) * 8, top = (row - 1) * 16;
      const int right = left + static_cast<int>(std::string(text).size()) * 8 - 1;
      // At most one outer term is positive, and 0 wins when the pixel lies within the text. Seven
      // letters from column 11 cover x 80 to 135, so x = 70 gives 10, x = 100 gives 0 and x = 140
      // gives 5.
      const int dx = std::max({left - p.x, 0, p.x - right});
      const int dy = std::max({top - p.y, 0, p.y - (top + 15)});
      return std::hypot(dx, dy);
    };
    for (const PlaceName& a : list->names) {
      for (const PlaceName& b : list->names) {
        // Each pair comes up twice, once in either order, with the same sums. A tie is accepted.
        if (&a == &b) continue;
        const double as_is = distance(*a.marker, a.text, a.row, a.column) +
                             distance(*b.marker, b.text, b.row, b.column);
        const double swapped = distance(*a.marker, a.text, b.row, b.column) +
                               distance(*b.marker, b.text, a.row, a.column);
        EXPECT_LE(as_is, swapped) << a.text << " and " << b.text << " stand by each other's towns";
      }
    }
  }
}

// Draws on the layer fixture's console and reads back cells, colours and pixels. The usual order
// is ShowView, ShowBar, DrawNames, since names are drawn over a view already on the screen.
class NamesDrawing : public LayerTest {
 protected:
  // The command bar as it waits for its key.
  void ShowBar() {
    con.LocateCursor(1, 1);
    con.SetTextColour(3);
    con.PrintText(kBar, true);
    // The cursor and colour left here are what a code without names must leave alone, as the test
    // of such codes checks for the cursor.
    con.LocateCursor(1, 77);
    con.SetTextColour(4);
  }
  void DrawNames(const std::string& code) {
    // Each view's list is held by just one of the two operations, so calling both in turn draws
    // any view, and the other one must add nothing.
    PlaceNames1(con, code);
    PlaceNames2(con, code);
  }
  // Whether every yellow pixel of the map area lies in a cell that shows text.
  bool YellowOnlyInText() const {
    for (int y = 33; y <= 478; ++y) {
      for (int x = 1; x <= 638; ++x) {
        // A yellow pixel in a blank cell can only come from a marker, because letters put their
        // own character in the cell.
        if (con.picture().At(x, y) == 14 && con.CellChar(y / 16 + 1, x / 8 + 1) == ' ') {
          return false;
        }
      }
    }
    return true;
  }
};

TEST_F(NamesDrawing, EcPrintsMexicoInRedAndTheRestInYellow) {
  ShowView("EC");
  ShowBar();
  DrawNames("EC");
  EXPECT_EQ(Text(1, 1, 76), std::string(76, ' '));
  EXPECT_EQ(Text(20, 3, 6), "Mexico");
  EXPECT_EQ(con.CellColour(20, 3), 4);
  EXPECT_EQ(Text(19, 38, 8), "Mexicali");
  EXPECT_EQ(con.CellColour(19, 38), 14);
  EXPECT_EQ(Text(7, 6, 11), "Salton City");
  EXPECT_EQ(con.CellColour(7, 6), 14);
  EXPECT_EQ(Text(22, 59, 12), "Cerro Prieto");
  EXPECT_EQ(con.CellColour(22, 59), 14);
  EXPECT_TRUE(YellowOnlyInText()) << "EC has no markers";
  EXPECT_EQ(con.TextColour(), 14);
  // The cursor ends at the start of row 23, just below the row that holds Cerro Prieto.
  EXPECT_EQ(con.CursorRow(), 23);
  EXPECT_EQ(con.CursorColumn(), 1);
}

// CS prints its first five names, then draws their five markers, then marks
// and names the other five towns one by one.
TEST_F(NamesDrawing, CsDrawsTheFirstFiveMarkersAfterTheirNames) {
  const NameList* cs = nullptr;
  for (const NameList& list : names::Lists1()) {
    if (std::string(list.code) == "CS") cs = &list;
  }
  ASSERT_NE(cs, nullptr);
  const std::vector<std::string> first = {"San Diego", "Hemet", "Barstow", "LA", "Bakersfield"};
  ASSERT_EQ(cs->names.size(), 10u);
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(cs->names[i].text, first[i]);

  // Builds the expected picture on a second console, step by step. Names and discs may overlap, so
  // the order of the steps can change the pixels and is part of what is compared.
  auto reference = [&](bool names_first) {
    HeadlessBackend b("");
    Console c(b, host);
    c.SetViewPort(1, 33, 638, 478, 14);
    c.SetWorldWindow(-122, 36, -114, 32);
    c.SetTextColour(14);
    auto print = [&](const PlaceName& n) {
      c.LocateCursor(n.row, n.column);
      c.PrintText(n.text, true);
    };
    auto mark = [&](const PlaceName& n) {
      // The closed outline has to be there before the fill, which spreads from the centre and is
      // held in by it.
      c.DrawCircle(*n.marker, 0.03f, 14);
      c.FloodFill(*n.marker, 14, 14);
    };
    if (names_first) {
      for (size_t i = 0; i < 5; ++i) print(cs->names[i]);
      for (size_t i = 0; i < 5; ++i) mark(cs->names[i]);
    }
    // The first five are already printed and marked, so the one-by-one part starts at the sixth
    // name.
    for (size_t i = names_first ? 5 : 0; i < cs->names.size(); ++i) {
      mark(cs->names[i]);
      print(cs->names[i]);
    }
    // The console is local to the lambda, so its 640 x 480 pixels are copied out before it goes.
    return std::string(c.picture().data(), c.picture().data() + 640 * 480);
  };

  ShowView("CS");
  DrawNames("CS");
  EXPECT_EQ(ChangedSince(reference(true)), 0);
  // Filled discs: the centre of each marker is yellow.
  for (const PlaceName& name : cs->names) EXPECT_EQ(At(name.marker->x, name.marker->y), 14);
}

TEST_F(NamesDrawing, MarkersAreFilledOnlyWhereTheViewSaysSo) {
  // Redding is marked in AC (outline, radius 0.05) and CN (filled, 0.03).
  ShowView("AC");
  DrawNames("AC");
  EXPECT_EQ(At(-122.398, 40.586), 0) << "an open circle in AC";
  const PixelPoint centre = con.ToPixel({-122.398f, 40.586f});
  // AC shows 12 degrees across 637 pixels, about 53 a degree, so a radius of 0.05 is about 2.7
  // pixels and the ring passes 3 pixels right of the centre.
  EXPECT_EQ(con.picture().At(centre.x + 3, centre.y), 14);
  EXPECT_EQ(Text(7, 20, 7), "Redding");

  // Without clearing, yellow left from AC could pass for the marks of CN.
  con.ClearScreen();
  ShowView("CN");
  DrawNames("CN");
  EXPECT_EQ(At(-122.398, 40.586), 14) << "a filled disc in CN";
  EXPECT_EQ(Text(14, 37, 7), "Redding");
}

TEST_F(NamesDrawing, SlMarksWallaceCreekAlone) {
  ShowView("SL");
  ShowBar();
  DrawNames("SL");
  EXPECT_EQ(Text(4, 30, 22), "SAN LUIS OBISPO County");
  EXPECT_EQ(Text(18, 63, 13), "Wallace Creek");
  EXPECT_EQ(Text(19, 63, 4), "Site");
  EXPECT_EQ(Text(20, 30, 20), "Diablo Canyon N.P.P.");
  // One open circle of radius 0.005 about Wallace Creek, no other mark.
  const PixelPoint centre = con.ToPixel({-119.845f, 35.298f});
  int marks = 0;
  for (int y = 33; y <= 478; ++y) {
    for (int x = 1; x <= 638; ++x) {
      // Letters are yellow as well, so pixels in cells with text are passed over and only the
      // marker's remain.
      if (con.picture().At(x, y) != 14 || con.CellChar(y / 16 + 1, x / 8 + 1) != ' ') continue;
      ++marks;
      EXPECT_LE(std::abs(x - centre.x), 2) << x << "," << y;
      EXPECT_LE(std::abs(y - centre.y), 2) << x << "," << y;
    }
  }
  // The distance checks in the loop pass when nothing is drawn, so at least one marked pixel is
  // asked for.
  EXPECT_GT(marks, 0);
  EXPECT_EQ(con.picture().At(centre.x, centre.y), 0) << "not filled";
  EXPECT_EQ(con.CursorRow(), 13);
}

TEST_F(NamesDrawing, CountyViewsPrintTitleAndNamesWithoutMarkers) {
  ShowView("LA");
  ShowBar();
  DrawNames("LA");
  EXPECT_EQ(Text(5, 30, 18), "LOS ANGELES COUNTY");
  EXPECT_EQ(Text(21, 41, 2), "LA");
  EXPECT_EQ(Text(24, 40, 10), "Long Beach");
  EXPECT_EQ(con.CellColour(24, 40), 14);
  EXPECT_TRUE(YellowOnlyInText());

  // A county of the second operation, in small letters.
  con.ClearScreen();
  ShowView("SF");
  ShowBar();
  // The view was shown by its capital code, while the names are asked for in small letters, so the
  // second operation must accept both.
  DrawNames("sf");
  EXPECT_EQ(Text(15, 31, 13), "SAN FRANCISCO");
  EXPECT_EQ(con.CellColour(15, 31), 14);
  EXPECT_EQ(con.CursorRow(), 16);
  // Row 1 is left out because the end of the bar is still there, and row 15 because it holds the
  // one name.
  for (int row = 2; row <= 30; ++row) {
    if (row != 15) {
      EXPECT_EQ(con.RowText(row), std::string(80, ' ')) << row;
    }
  }
}

TEST_F(NamesDrawing, SmallLettersSelectTheSameNamesAndMarkers) {
  ShowView("LN");
  DrawNames("LN");
  const std::string upper = Pixels();
  // The view is shown afresh so that both drawings start from the same picture and any difference
  // comes from the code's case.
  con.ClearScreen();
  ShowView("LN");
  DrawNames("ln");
  EXPECT_EQ(ChangedSince(upper), 0);
  EXPECT_EQ(Text(18, 6, 14), "Lucerne Valley");
}

TEST_F(NamesDrawing, GuideAndZoomOnlyBlankTheBar) {
  // None of these selects a list. "Ec" shows that a mixed-case code is not matched, although both
  // "EC" and "ec" would name a view.
  for (const char* code : {"OO", "oo", "qq", "Ec", "XX"}) {
    con.ClearScreen();
    ShowWindow(-125, 43, -113, 31);
    // Gives the map area something to lose, so that a stray clear or redraw shows up in the
    // comparison.
    con.DrawLine({-124, 42}, {-114, 32}, 7);
    ShowBar();
    const std::string before = Pixels();
    DrawNames(code);
    EXPECT_EQ(Text(1, 1, 76), std::string(76, ' ')) << code;
    EXPECT_EQ(Text(1, 77, 4), std::string(kBar).substr(76)) << code;
    EXPECT_EQ(con.CursorRow(), 1) << code;
    EXPECT_EQ(con.CursorColumn(), 77) << code;
    // Below row 1 nothing changed.
    EXPECT_EQ(ChangedSince(before, 16), 0) << code;
    for (int row = 2; row <= 30; ++row) EXPECT_EQ(con.RowText(row), std::string(80, ' ')) << code;
  }
}

TEST(NamesThroughTheShell, NPrintsTheViewsNamesAndTheBarComesBack) {
  // The keys choose view EC and then press N for its names.
  Session s("ECN");
  s.Run();
  EXPECT_EQ(s.Text(20, 3, 6), "Mexico");
  EXPECT_EQ(s.con.CellColour(20, 3), 4);
  EXPECT_EQ(s.Text(15, 37, 9), "El Centro");
  EXPECT_EQ(s.con.CellColour(15, 37), 14);
  // The bar was blanked to draw the names, so finding its text again in colour 3 shows that the
  // shell printed it anew.
  EXPECT_EQ(s.Text(1, 1, 18), "(C)TY (S)QS (F)TS ");
  EXPECT_EQ(s.con.CellColour(1, 1), 3);
  EXPECT_EQ(s.con.beeps(), 0);
}

TEST(NamesThroughTheShell, NamesOverTheGuideLeaveTheGuideAsItWas) {
  Session guide("OO");
  guide.Run();
  Session s("OON");
  s.Run();
  EXPECT_EQ(s.con.beeps(), 0);
  // The same keys without N give the reference, so the names key may change no text row of the
  // guide.
  for (int row = 2; row <= 30; ++row) EXPECT_EQ(s.Row(row), guide.Row(row)) << row;
  EXPECT_EQ(s.Row(1), guide.Row(1));
}

}  // namespace
}  // namespace quavis::testing
