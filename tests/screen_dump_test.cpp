// The text dump shows a cell's character only while the picture does.
#include "image/screen_dump.h"

#include <gtest/gtest.h>

#include "backends/headless.h"
#include "common/console.h"
#include "tests/test_host.h"

namespace quavis::testing {
namespace {

TEST(ShownRowText, ACellKeepsItsCharacterWhileItsGlyphShows) {
  HeadlessBackend backend("");
  TestHost host;
  Console con(backend, host);
  con.SetTextColour(14);
  con.LocateCursor(5, 10);
  con.PrintText("AB C", false);
  EXPECT_EQ(ShownRowText(con, 5).substr(9, 4), "AB C");

  // A fill of another colour round the ink: the glyph still shows.
  con.FloodFill({9 * 8, 4 * 16}, 3, 14);
  EXPECT_EQ(con.picture().At(9 * 8, 4 * 16), 3);
  EXPECT_EQ(ShownRowText(con, 5).substr(9, 4), "AB C");

  // One pixel of B's ink in another colour, then everything round the ink
  // yellow like it: no glyph shows.
  for (int x = 10 * 8; x < 11 * 8; ++x) {
    if (con.picture().At(x, 4 * 16 + 5) == 14) {
      con.PlotPoint({static_cast<float>(x), 4 * 16 + 5}, 7);
      break;
    }
  }
  con.FloodFill({9 * 8, 4 * 16}, 14);
  EXPECT_EQ(ShownRowText(con, 5).substr(9, 4), "    ");
  EXPECT_EQ(con.RowText(5).substr(9, 4), "AB C") << "the cells keep their characters";
}

// A map's thin line through a glyph leaves it readable, whatever its colour.
TEST(ShownRowText, AOnePixelLineThroughAGlyphKeepsItsCharacter) {
  HeadlessBackend backend("");
  TestHost host;
  Console con(backend, host);
  con.SetTextColour(14);
  con.LocateCursor(8, 10);
  con.PrintText("40", false);
  con.LocateCursor(10, 10);
  con.PrintText("HE", false);
  const float across = 7 * 16 + 8, down = 9 * 8 + 3;
  con.DrawLine({9 * 8, across}, {11 * 8 - 1, across}, 7);  // across "40" in another colour
  con.DrawLine({down, 9 * 16}, {down, 10 * 16 - 1}, 14);   // down "H" in the text's colour
  ASSERT_EQ(con.picture().At(down, 9 * 16 + 1), 14);
  EXPECT_EQ(ShownRowText(con, 8).substr(9, 2), "40");
  EXPECT_EQ(ShownRowText(con, 10).substr(9, 2), "HE");
}

}  // namespace
}  // namespace quavis::testing
