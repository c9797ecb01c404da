// The views table and the command bar, through the real shell.
#include "viewer/shell/views.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/scratch_dir.h"
#include "tests/session.h"
#include "viewer/layers/county_lines.h"
#include "viewer/shell/geojson_export.h"

namespace quavis::testing {
namespace {

std::string TableNames(const View& v) {
  std::string s;
  for (CountyTable t : v.tables) {
    s += t == CountyTable::kN1   ? "N1"
         : t == CountyTable::kN2 ? "N2"
         : t == CountyTable::kS1 ? "S1"
                                 : "S2";
  }
  return s;
}

TEST(ViewsTable, MatchesTheTableRowByRow) {
  struct Row {
    const char* code;
    const char* window;  // x1 y1 x2 y2
    const char* tables;
    const char* extra;  // x1 y1 x2 y2 per line, ';' between lines
    bool base_map;
  } rows[] = {
      // clang-format off
      {"AC", "-125 42.5  -113  32", "", "-124.207 41.996 -124.207 42.5;-117.125 32.531 -117.0 32.0", 1},
      {"CN", "-124.6 42.3 -119.5  38", "", "-124.207 41.996 -124.207 42.3", 1},
      {"HN", "-124.6 42.3  -117  37", "", "-124.207 41.996 -124.207 42.3", 1},
      {"CE", "-123 38.5  -116 35.6", "", "", 1},
      {"HS", "-123  37  -114  32", "", "-117.125 32.531 -117.125 32.0", 1},
      {"CS", "-122  36  -114  32", "", "-117.125 32.531 -117.125 32.0", 1},
      {"NO", "-119 34.5 -118.35  34", "S1", "", 1},
      {"ML", "-119.375  38 -118.5 37.5", "", "", 0},
      {"PC", "-121 36.35  -120 35.625", "", "", 0},
      {"EC", "-116 33.5  -115  32", "", "-116.0 32.625 -115.0 32.703", 0},
      {"SX", "-123  38  -121  37", "S2", "", 1},
      {"LX", "-120  35  -118  34", "S1", "", 1},
      {"LN", "-117  35  -116  34", "", "", 0},
      {"IS", "-120.5 34.2 -118.2 32.7", "", "", 1},
      {"AL", "-122.5  38 -121.4 37.4", "S1S2", "", 1},
      {"AP", "-120.15  39 -119.5 38.3", "N1S1", "-119.5 38.625 -119.95 38.965", 0},
      {"AM", "-121.1 38.8  -120 38.2", "N1S2", "", 0},
      {"BU", "-122.15 40.25  -121 39.25", "N1N2", "", 0},
      {"CA", "-121 38.6  -120 37.75", "N1S2", "", 0},
      {"CO", "-122.8 39.5 -121.75 38.8", "N1", "", 0},
      {"CC", "-122.5 38.15 -121.5 37.7", "S2", "", 1},
      {"DN", "-124.3 42.075 -123.5 41.375", "N2", "-124.207 41.996 -124.207 42.075", 1},
      {"ED", "-121.25 39.125 -119.87 38.5", "N1S2", "-119.87 38.9 -120.0 39.0;-120.0 39.0 -120.0 39.125", 0},
      {"FR", "-121 37.75 -118.25 35.75", "S1S2", "", 0},
      {"GL", "-123 39.875 -121.75 39.375", "N2N1", "", 0},
      {"HU", "-124.5 41.6 -123.375 39.995", "N2", "", 1},
      {"IM", "-116.166 33.5 -114.425 32.5", "S1", "", 1},
      {"IN", "-118.8 37.6 -115.6 35.75", "S1", "-117.933 37.464 -115.665 35.78", 0},
      {"KE", "-120.3  36 -117.5 34.75", "S1", "", 0},
      {"KI", "-120.4 36.6 -119.4 35.7", "S1N2", "", 0},
      {"LK", "-123.125 39.635 -122.25 38.625", "N2N1", "", 0},
      {"LS", "-121.375 41.3  -120 39.625", "N2", "-120.0 41.184 -120.0 39.726", 0},
      {"LA", "-119  35 -117.5 33.5", "S1", "", 1},
      {"MA", "-120.7 37.85 -118.9 36.7", "S2S1", "", 0},
      {"MR", "-123.1 38.375 -122.375 37.75", "S2", "", 1},
      {"MP", "-120.4  38 -119.125 37.125", "S2N2S1N1", "", 0},
      {"ME", "-124.1 40.2 -122.75 38.7", "N2N1", "", 1},
      {"MD", "-121.375 37.875  -120 36.625", "S1S2", "", 0},
      {"MO", "-121.5 42.1 -119.99 41.125", "N2", "-119.99 41.125 -119.99 42.0;-119.99 42.0 -121.45 42.0", 0},
      {"MN", "-119.75 38.75 -117.75 37.4", "S1S2", "-117.928 37.464 -119.602 38.696", 0},
      {"MY", "-122  37 -120.1 35.5", "S1", "", 1},
      {"NA", "-122.75 38.9  -122 38.125", "N1S2S1N2", "", 0},
      {"NE", "-121.375 39.625 -119.995  39", "N2S2", "", 0},
      {"OR", "-118.143  34 -117.42 33.2", "S1", "", 1},
      {"PL", "-121.5 39.375 -119.995 38.625", "N2N1S1S2", "", 0},
      {"PU", "-121.6 40.5 -120.093 39.5", "N2N1", "", 0},
      {"RI", "-117.858 34.2 -114.286 33.2", "S1", "", 1},
      {"SA", "-121.875 38.8  -121  38", "S2N1", "", 0},
      {"SB", "-121.65 37.1 -120.5 36.1", "S2S1", "", 0},
      {"SE", "-118  36  -114 33.75", "S1", "", 1},
      {"SD", "-117.715 33.6  -116 32.4", "S1", "-117.125 32.531 -117.125 32.4", 1},
      {"SF", "-122.55 37.875 -122.3 37.65", "S2", "", 1},
      {"SJ", "-121.625 38.375 -120.875 37.45", "S2", "", 0},
      {"SL", "-121.5 35.875 -119.333 34.8", "S1", "", 1},
      {"SM", "-122.55 37.75 -122.078 37.1", "S2", "", 1},
      {"SR", "-120.715 35.2 -119.333 34.2", "S1", "", 1},
      {"SC", "-122.25 37.625 -121.125 36.875", "S2", "", 1},
      {"SZ", "-122.375 37.375 -121.5 36.75", "S2S1", "", 1},
      {"SH", "-123.125 41.25 -121.25 40.21", "N1N2", "", 0},
      {"SI", "-121.125 39.875 -119.995 39.375", "N2", "", 0},
      {"SS", "-123.75 42.1 -121.375 40.995", "N1N2", "-121.375 42.0 -123.75 42.0", 0},
      {"SN", "-122.5 38.6 -121.5  38", "S2N1", "", 1},
      {"SO", "-123.625 38.9 -122.25 38.093", "S2N1", "", 1},
      {"ST", "-121.5 38.125 -120.375 37.125", "S2", "", 0},
      {"SU", "-122 39.375 -121.375 38.7", "N1S2", "", 0},
      {"TE", "-123.125 40.5 -121.3 39.75", "N2N1", "", 0},
      {"TR", "-123.63 41.45 -122.375 39.95", "N1N2", "", 0},
      {"TL", "-119.6 36.8 -117.85 35.7", "S1", "", 0},
      {"TU", "-120.75 38.5 -119.17 37.625", "N1S1S2N2", "", 0},
      {"VE", "-119.5  35 -118.5  34", "S1", "", 1},
      {"YO", "-122.45  39 -121.5 38.25", "N1S2", "", 0},
      {"YU", "-121.65 39.687  -121 38.9", "N2N1", "", 0},
      // clang-format on
  };
  ASSERT_EQ(Views().size(), std::size(rows));
  for (const Row& row : rows) {
    std::string lower = row.code;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    const View* v = FindView(row.code);
    ASSERT_NE(v, nullptr) << row.code;
    EXPECT_EQ(FindView(lower), v) << row.code;
    std::istringstream w(row.window);
    float x1, y1, x2, y2;
    w >> x1 >> y1 >> x2 >> y2;
    EXPECT_EQ(v->window.x1, x1) << row.code;
    EXPECT_EQ(v->window.y1, y1) << row.code;
    EXPECT_EQ(v->window.x2, x2) << row.code;
    EXPECT_EQ(v->window.y2, y2) << row.code;
    EXPECT_EQ(TableNames(*v), row.tables) << row.code;
    std::istringstream e(row.extra);
    std::string line;
    size_t n = 0;
    while (std::getline(e, line, ';')) {
      std::istringstream l(line);
      Segment s;
      l >> s.x1 >> s.y1 >> s.x2 >> s.y2;
      ASSERT_LT(n, v->extra_lines.size()) << row.code;
      EXPECT_EQ(v->extra_lines[n].x1, s.x1) << row.code;
      EXPECT_EQ(v->extra_lines[n].y1, s.y1) << row.code;
      EXPECT_EQ(v->extra_lines[n].x2, s.x2) << row.code;
      EXPECT_EQ(v->extra_lines[n].y2, s.y2) << row.code;
      ++n;
    }
    EXPECT_EQ(v->extra_lines.size(), n) << row.code;
    EXPECT_EQ(v->base_map, row.base_map) << row.code;
  }
  EXPECT_EQ(FindView("Ac"), nullptr);
  EXPECT_EQ(FindView("aC"), nullptr);
  EXPECT_EQ(FindView("OO"), nullptr) << "the guide is not a view of the table";
}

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
    EXPECT_EQ(s.At(-124.207f, 42.3f), 3) << "the line at the Oregon corner";
    EXPECT_EQ(s.Row(1).substr(0, 12), "(C)TY (S)QS ");
    EXPECT_EQ(s.state.region_code, keys);
  }
}

TEST(Views, InlandAreasShowAnEmptyMapAndGoStraightToTheBar) {
  for (const char* keys : {"ML", "PC", "LN"}) {
    Session s(keys);
    s.Run();
    for (int c = 1; c < 16; ++c) EXPECT_FALSE(MapAreaHolds(s, c)) << keys << " colour " << c;
    EXPECT_EQ(s.Row(1).substr(0, 5), "(C)TY") << keys;
    EXPECT_EQ(s.Row(1).find("PLOTTING MAP"), std::string::npos);
  }
  Session ec("EC");
  ec.Run();
  EXPECT_EQ(ec.At(-115.5f, 32.664f), 3) << "the border line";
  for (int c : {7, 14, 15}) EXPECT_FALSE(MapAreaHolds(ec, c));
  EXPECT_EQ(ec.At(-115.5f, 33), 0);
}

// A point well inside a segment of the table that falls inside the window.
bool TableShows(const Session& s, SegmentTable table, const View& v) {
  for (const Segment& seg : table) {
    const float mx = (seg.x1 + seg.x2) / 2, my = (seg.y1 + seg.y2) / 2;
    if (mx > v.window.x1 + 0.01f && mx < v.window.x2 - 0.01f && my < v.window.y1 - 0.01f &&
        my > v.window.y2 + 0.01f) {
      const PixelPoint a = s.con.ToPixel({seg.x1, seg.y1}), b = s.con.ToPixel({seg.x2, seg.y2});
      if (std::abs(a.x - b.x) + std::abs(a.y - b.y) < 4) continue;  // too short to probe
      // The segment's pixels are grey somewhere near its middle.
      const PixelPoint m = s.con.ToPixel({mx, my});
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

TEST(Views, CountyViewsDrawEachOfTheirTables) {
  for (const char* code : {"MP", "NA", "PL", "TU"}) {
    Session s(code);
    s.Run();
    const View& v = *FindView(code);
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
    EXPECT_EQ(s.state.command_key, "O");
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
  EXPECT_EQ(s.con.CursorColumn(), 77);
  EXPECT_EQ(s.con.TextColor(), 4);
}

TEST(CommandBar, CountyLinesTwiceChangeNothing) {
  Session once("ACC");
  once.Run();
  Session twice("ACCC");
  twice.Run();
  EXPECT_TRUE(MapAreaHolds(once, 7));
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) ASSERT_EQ(once.Pixel(x, y), twice.Pixel(x, y)) << x << "," << y;
  }
}

TEST(CommandBar, CapitalAClearsTheScreenAndSmallAIsRefused) {
  Session clear("ACA");
  clear.Run();
  EXPECT_FALSE(MapAreaHolds(clear, 3));
  EXPECT_EQ(clear.Pixel(0, 300), 0) << "frame gone too";
  EXPECT_EQ(clear.Row(1).substr(0, 5), "(C)TY");
  EXPECT_EQ(clear.con.beeps(), 0);

  Session refused("ACa");
  refused.Run();
  EXPECT_EQ(refused.con.beeps(), 2);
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
  EXPECT_EQ(during.con.beeps(), 2) << "the second key is not a command";
  EXPECT_DOUBLE_EQ(during.backend.clock(), 0);
  EXPECT_EQ(during.Row(1).substr(0, 5), "(C)TY");
}

TEST(CommandBar, AKeyDuringTheRefusalPauseIsTheNextCommand) {
  Session s("LNxQ");
  s.Run();
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.con.beeps(), 2);
  EXPECT_DOUBLE_EQ(s.backend.clock(), 0);
  EXPECT_EQ(s.Row(1), std::string(80, ' ')) << "Q cleared the screen";
}

TEST(CommandBar, MenuReturnsToTheMenuWhichSetsTheMapAreaAgain) {
  Session s("OOM");
  s.Run();
  EXPECT_EQ(s.Text(1, 1, 11), "QUAVIS MENU");
  EXPECT_EQ(s.Pixel(0, 300), 14);
  EXPECT_EQ(s.con.view_port().y1, 33);
}

TEST(CommandBar, QuitEndsAtOnceWithAClearedScreen) {
  Session s("ACqAC");
  s.Run();
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.backend.KeysLeft(), 2u);
  EXPECT_FALSE(MapAreaHolds(s, 3));
}

TEST(ViewsExport, OneFeaturePerViewWithItsWindowAndTables) {
  const ScratchDir dir;
  std::string error;
  ASSERT_TRUE(ExportGeoJson(dir.path(), &error)) << error;
  const std::string text = ReadBytes(dir / "views.geojson");
  size_t features = 0;
  for (size_t at = text.find("\"code\": "); at != std::string::npos;
       at = text.find("\"code\": ", at + 1)) {
    ++features;
  }
  EXPECT_EQ(features, 72u);
  EXPECT_NE(text.find("{\"type\": \"Polygon\", \"coordinates\": [[[-122.5, 38], [-122.5, 37.4], "
                      "[-121.4, 37.4], [-121.4, 38], [-122.5, 38]]]}, \"properties\": {\"code\": "
                      "\"AL\", \"name\": \"ALAMEDA\", \"tables\": [\"CountyLinesS1\", "
                      "\"CountyLinesS2\"], \"base_map\": true}"),
            std::string::npos);
  EXPECT_NE(text.find("\"code\": \"ML\", \"name\": \"MAMMOTH LAKES\", \"tables\": [], "
                      "\"base_map\": false"),
            std::string::npos);
}

}  // namespace
}  // namespace quavis::testing
