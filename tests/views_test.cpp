// The views table and the command bar, through the real shell.
#include "viewer/shell/views.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/scratch_dir.h"
#include "tests/session.h"
#include "viewer/layers/county_lines.h"
#include "viewer/shell/geojson_export.h"

namespace quavis::testing {
namespace {

// The table itself is the one source of the views; these are what every row
// must keep.
TEST(ViewsTable, CodesAreTwoCapitalsUniqueAndFoundInEitherCaseOnly) {
  std::set<std::string> codes;
  for (const View& v : Views()) {
    const std::string code = v.code;
    // A wrong length ends the test here, because the lines below index the second character.
    ASSERT_EQ(code.size(), 2u) << code;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(code[0])) &&
                std::isupper(static_cast<unsigned char>(code[1])))
        << code;
    EXPECT_TRUE(codes.insert(code).second) << code << " twice";
    // For "AC" the three spellings tried are "AC", "ac" and "Ac"; only the last must be unknown.
    std::string lower = code, mixed = code;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    mixed[1] = lower[1];
    // The addresses are compared, not the contents, so FindView has to return the very row that
    // Views() lists.
    EXPECT_EQ(FindView(code), &v) << code;
    EXPECT_EQ(FindView(lower), &v) << code;
    EXPECT_EQ(FindView(mixed), nullptr) << code;
  }
  // The export test at the end expects the same 72, so adding a view means changing both.
  EXPECT_EQ(codes.size(), 72u);
  // OO still works from the menu, where it brings up the guide; it just has no row here.
  for (const char* other : {"OO", "QQ", "EQ", "qq"}) {
    EXPECT_EQ(FindView(other), nullptr) << other << " is not a view of the table";
  }
}

TEST(ViewsTable, EveryViewIsOnTheMenuWithItsName) {
  // With no keys to read, the session stays on the menu.
  Session s("");
  s.Run();
  std::string menu;
  // The newline after each row keeps a match from running across two rows.
  for (int row = 1; row <= Console::kRows; ++row) menu += s.Row(row) + "\n";
  for (const View& v : Views()) {
    EXPECT_NE(menu.find("(" + std::string(v.code) + ") " + v.name), std::string::npos) << v.code;
  }
}

// West of east, north of south, over California; extra lines are real lines
// over the same ground.
TEST(ViewsTable, WindowsAndExtraLinesAreNotDegenerate) {
  // Degrees, with west longitudes negative.
  auto over_california = [](float x, float y) {
    return x >= -125 && x <= -113 && y >= 32 && y <= 42.5f;
  };
  for (const View& v : Views()) {
    const auto& w = v.window;
    // Corner 1 is the north-west one and corner 2 the south-east: Alameda runs from (-122.5, 38)
    // to (-121.4, 37.4).
    EXPECT_LT(w.x1, w.x2) << v.code;
    EXPECT_GT(w.y1, w.y2) << v.code;
    EXPECT_TRUE(over_california(w.x1, w.y1) && over_california(w.x2, w.y2)) << v.code;
    for (const Segment& e : v.extra_lines) {
      EXPECT_TRUE(e.x1 != e.x2 || e.y1 != e.y2) << v.code;
      EXPECT_TRUE(over_california(e.x1, e.y1) && over_california(e.x2, e.y2)) << v.code;
    }
    // A set drops duplicates, so a table listed twice makes it smaller than the list.
    const std::set<CountyTable> tables(v.tables.begin(), v.tables.end());
    EXPECT_EQ(tables.size(), v.tables.size()) << v.code << " lists a table twice";
  }
}

// Looks for one pixel of the colour inside the map frame. The frame itself, at x 0, is left out,
// and so is the bar above y 33, whose own colour 3 would pass for sea or outline.
bool MapAreaHolds(const Session& s, int colour) {
  for (int y = 33; y <= 478; ++y) {
    for (int x = 1; x <= 638; ++x) {
      if (s.Pixel(x, y) == colour) return true;
    }
  }
  return false;
}

TEST(Views, AllOfCaliforniaShowsTheOutlineTheSeaAndTheBar) {
  for (const char* keys : {"AC", "ac"}) {
    Session s(keys);
    s.Run();
    EXPECT_EQ(s.At(-124, 36), 3) << "sea";
    EXPECT_EQ(s.At(-119, 37), 0) << "land";
    EXPECT_EQ(s.At(-116, 40), 0) << "Nevada";
    // The outline is drawn in the colour of the sea, so this pixel cannot tell the two apart; it
    // does show that the corner is not left black.
    EXPECT_EQ(s.At(-124.207f, 42.3f), 3) << "the line at the Oregon corner";
    EXPECT_EQ(s.Row(1).substr(0, 12), "(C)TY (S)QS ");
    // The code is kept as typed, so "ac" stays in small letters.
    EXPECT_EQ(s.state.region_code, keys);
  }
}

TEST(Views, InlandAreasShowAnEmptyMapAndGoStraightToTheBar) {
  for (const char* keys : {"ML", "PC", "LN"}) {
    Session s(keys);
    s.Run();
    // Colours 1 to 15 are all but black, so together these checks mean that the map area is blank.
    for (int c = 1; c < 16; ++c) EXPECT_FALSE(MapAreaHolds(s, c)) << keys << " colour " << c;
    EXPECT_EQ(s.Row(1).substr(0, 5), "(C)TY") << keys;
    EXPECT_EQ(s.Row(1).find("PLOTTING MAP"), std::string::npos);
  }
  Session ec("EC");
  ec.Run();
  EXPECT_EQ(ec.At(-115.5f, 32.664f), 3) << "the border line";
  // EC has a border line in colour 3, so its map is not blank, and only these other colours are
  // ruled out.
  for (int c : {7, 14, 15}) EXPECT_FALSE(MapAreaHolds(ec, c));
  EXPECT_EQ(ec.At(-115.5f, 33), 0);
}

// A point well inside a segment of the table that falls inside the window.
bool TableShows(const Session& s, SegmentTable table, const View& v) {
  // The first segment fit to probe decides for the whole table; the ones after it are not looked
  // at.
  for (const Segment& seg : table) {
    const float mx = (seg.x1 + seg.x2) / 2, my = (seg.y1 + seg.y2) / 2;
    // The middle must lie at least 0.01 degree inside each edge. Latitude falls from y1 to y2,
    // hence the reversed signs.
    if (mx > v.window.x1 + 0.01f && mx < v.window.x2 - 0.01f && my < v.window.y1 - 0.01f &&
        my > v.window.y2 + 0.01f) {
      // The length is counted as steps across plus steps down: ends 2 pixels apart across and 1
      // down make 3, which is too short.
      const PixelPoint a = s.con.ToPixel({seg.x1, seg.y1}), b = s.con.ToPixel({seg.x2, seg.y2});
      if (std::abs(a.x - b.x) + std::abs(a.y - b.y) < 4) continue;  // too short to probe
      // The segment's pixels are grey somewhere near its middle.
      const PixelPoint m = s.con.ToPixel({mx, my});
      // The drawn line may round to a pixel beside the computed middle, so the eight neighbours
      // count too.
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (s.Pixel(m.x + dx, m.y + dy) == 7) return true;
        }
      }
      return false;
    }
  }
  return true;  // the table does not reach this window
}

// Every view that lists county tables draws each of them where it crosses
// the view's window.
TEST(Views, EveryViewDrawsItsOwnCountyTables) {
  for (const View& v : Views()) {
    // A view without tables has nothing to probe.
    if (v.tables.empty()) continue;
    Session s(v.code);
    s.Run();
    for (CountyTable t : v.tables) {
      EXPECT_TRUE(TableShows(s, CountyLineTable(t).segments, v))
          << v.code << " " << CountyLineTable(t).name;
    }
    // TableShows also returns true when it finds no segment to probe, so this makes sure that some
    // grey was really drawn.
    EXPECT_TRUE(MapAreaHolds(s, kLightGrey)) << v.code;
  }
}

TEST(Views, CountyViewsDrawEachOfTheirTables) {
  for (const char* code : {"MP", "NA", "PL", "TU"}) {
    Session s(code);
    s.Run();
    // The codes above must be rows of the table, since the result is dereferenced without a test.
    const View& v = *FindView(code);
    // Exactly four, so that the tables named below are the whole list.
    ASSERT_EQ(v.tables.size(), 4u);
    EXPECT_TRUE(TableShows(s, kCountyLinesN1, v)) << code;
    EXPECT_TRUE(TableShows(s, kCountyLinesN2, v)) << code;
    EXPECT_TRUE(TableShows(s, kCountyLinesS1, v)) << code;
    EXPECT_TRUE(TableShows(s, kCountyLinesS2, v)) << code;
    EXPECT_TRUE(MapAreaHolds(s, 7)) << code;
  }
}

TEST(GuideView, FromTheMenuTakesTheWholeScreenWithoutSea) {
  for (const char* keys : {"OO", "oo"}) {
    Session s(keys);
    s.Run();
    EXPECT_EQ(s.state.region_code, keys);
    // From the menu the command key is a capital O even when "oo" was typed, while the region code
    // keeps the typed case.
    EXPECT_EQ(s.state.command_key, "O");
    // The view port now starts at y 1, where the map area starts at y 33.
    const ViewPort& vp = s.con.view_port();
    EXPECT_EQ(vp.x1, 1);
    EXPECT_EQ(vp.y1, 1);
    EXPECT_EQ(vp.x2, 639);
    EXPECT_EQ(vp.y2, 479);
    EXPECT_EQ(s.At(-121, 33.5f), 0) << "no ocean fill";
    EXPECT_EQ(s.Pixel(0, 300), 0) << "the map area's frame is gone";
    EXPECT_TRUE(MapAreaHolds(s, 3)) << "outline";
    EXPECT_EQ(s.Row(1).substr(0, 5), "(C)TY");
  }
}

TEST(GuideView, FromTheOKeyKeepsTheRegionCode) {
  // AC plots the map first, then the o is read by the command bar, which must leave the region
  // code alone.
  Session s("ACo");
  s.Run();
  EXPECT_EQ(s.state.region_code, "AC");
  EXPECT_EQ(s.state.command_key, "o");
  EXPECT_EQ(s.At(-121, 33.5f), 0) << "no ocean fill on the guide";
}

TEST(CommandBar, ShowsItsBarAndWaitsAtColumn77InRed) {
  Session s("LN");
  s.Run();
  EXPECT_EQ(s.Row(1),
            "(C)TY (S)QS (F)TS (E)QS (G)RIDS (T)OWNS (N)AMES (P)TS (L)INES (Z)OOM (M)AP MENU ");
  EXPECT_EQ(s.con.CellColour(1, 1), 3);
  EXPECT_EQ(s.con.CursorRow(), 1);
  // The bar's text fills all 80 columns, and the cursor goes back to stand on the E of MENU.
  EXPECT_EQ(s.con.CursorColumn(), 77);
  EXPECT_EQ(s.con.TextColour(), 4);
}

TEST(CommandBar, CountyLinesTwiceChangeNothing) {
  Session once("ACC");
  once.Run();
  Session twice("ACCC");
  twice.Run();
  // Without this check, two maps that both lack county lines would compare equal below.
  EXPECT_TRUE(MapAreaHolds(once, 7));
  for (int y = 0; y < 480; ++y) {
    // ASSERT stops at the first differing pixel instead of reporting up to 307200 of them.
    for (int x = 0; x < 640; ++x) ASSERT_EQ(once.Pixel(x, y), twice.Pixel(x, y)) << x << "," << y;
  }
}

TEST(CommandBar, CapitalAClearsTheScreenAndSmallAIsRefused) {
  Session clear("ACA");
  clear.Run();
  EXPECT_FALSE(MapAreaHolds(clear, 3));
  EXPECT_EQ(clear.Pixel(0, 300), 0) << "frame gone too";
  EXPECT_EQ(clear.Row(1).substr(0, 5), "(C)TY");
  // A refused key beeps, so silence shows that the capital was taken as a command.
  EXPECT_EQ(clear.con.beeps(), 0);

  Session refused("ACa");
  refused.Run();
  EXPECT_EQ(refused.con.beeps(), 2);
  // No further key arrives, so the refusal's pause runs its full length of 1 on the backend's
  // clock.
  EXPECT_DOUBLE_EQ(refused.backend.clock(), 1);
  EXPECT_EQ(refused.At(-124, 36), 3) << "the map stays";
}

// An arrow or a function key is a keystroke no command takes: refused like
// "a"; pressed during the refusal's pause it ends the pause and is not read.
TEST(CommandBar, AKeyWithoutACharacterIsRefusedAndEndsThePause) {
  Session refused("AC{key}");
  refused.Run();
  EXPECT_EQ(refused.con.beeps(), 2);
  EXPECT_DOUBLE_EQ(refused.backend.clock(), 1);
  EXPECT_EQ(refused.At(-124, 36), 3) << "the map stays";

  Session during("AC{key}{key}");
  during.Run();
  // Had the second key been read as a command, its own refusal would have brought the count to 4.
  EXPECT_EQ(during.con.beeps(), 2) << "the second key is not a command";
  EXPECT_DOUBLE_EQ(during.backend.clock(), 0);
  EXPECT_EQ(during.Row(1).substr(0, 5), "(C)TY");
}

TEST(CommandBar, AKeyDuringTheRefusalPauseIsTheNextCommand) {
  // The x is refused and the Q cuts the pause short. Unlike a key without a character, the Q is
  // kept and then read as the quit command.
  Session s("LNxQ");
  s.Run();
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.con.beeps(), 2);
  EXPECT_DOUBLE_EQ(s.backend.clock(), 0);
  EXPECT_EQ(s.Row(1), std::string(80, ' ')) << "Q cleared the screen";
}

TEST(CommandBar, MenuReturnsToTheMenuWhichSetsTheMapAreaAgain) {
  // The guide widens the view port and removes the frame, so coming from it shows that the menu
  // puts both back.
  Session s("OOM");
  s.Run();
  EXPECT_EQ(s.Text(1, 1, 11), "QUAVIS MENU");
  // Colour 14 at x 0 is the map area's frame, which is black here while the guide is up.
  EXPECT_EQ(s.Pixel(0, 300), 14);
  EXPECT_EQ(s.con.view_port().y1, 33);
}

TEST(CommandBar, QuitEndsAtOnceWithAClearedScreen) {
  Session s("ACqAC");
  s.Run();
  EXPECT_EQ(s.status, 0);
  // The AC typed after the q must stay unread.
  EXPECT_EQ(s.backend.KeysLeft(), 2u);
  EXPECT_FALSE(MapAreaHolds(s, 3));
}

TEST(ViewsExport, OneFeaturePerViewWithItsWindowAndTables) {
  const ScratchDir dir;
  std::string error;
  ASSERT_TRUE(ExportGeoJson(dir.path(), &error)) << error;
  const std::string text = ReadBytes(dir / "views.geojson");
  size_t features = 0;
  // Each feature carries one "code" key, so counting the keys counts the views. Starting again at
  // the next character keeps the same match from being found twice.
  for (size_t at = text.find("\"code\": "); at != std::string::npos;
       at = text.find("\"code\": ", at + 1)) {
    ++features;
  }
  EXPECT_EQ(features, 72u);
  // The ring runs from the north-west corner by south-west, south-east and north-east, and repeats
  // its first point to close, as GeoJSON requires.
  EXPECT_NE(text.find("{\"type\": \"Polygon\", \"coordinates\": [[[-122.5, 38], [-122.5, 37.4], "
                      "[-121.4, 37.4], [-121.4, 38], [-122.5, 38]]]}, \"properties\": {\"code\": "
                      "\"AL\", \"name\": \"ALAMEDA\", \"tables\": [\"CountyLinesS1\", "
                      "\"CountyLinesS2\"], \"base_map\": true}"),
            std::string::npos);
  // A view without tables gets an empty list, not a missing property.
  EXPECT_NE(text.find("\"code\": \"ML\", \"name\": \"MAMMOTH LAKES\", \"tables\": [], "
                      "\"base_map\": false"),
            std::string::npos);
}

}  // namespace
}  // namespace quavis::testing
