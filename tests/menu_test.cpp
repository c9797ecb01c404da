// The viewer's start, map menu and area prompt through the real shell.
#include <gtest/gtest.h>

#include "tests/session.h"

namespace quavis::testing {
namespace {

TEST(MapMenu, ShowsEveryLineInItsColourAndFramesTheMapArea) {
  Session s("");
  s.Run();
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.Text(1, 1, 11), "QUAVIS MENU");
  EXPECT_EQ(s.con.CellColour(1, 1), 14);
  EXPECT_EQ(s.Text(1, 45, 35), "ENTER LOCATION OF AREA TO VIEW     ");
  EXPECT_EQ(s.con.CellColour(1, 45), 2);
  EXPECT_EQ(s.Row(4),
            " (AC) ALL OF CALIFORNIA        (PC) PARKFIELD/COALINGA     (ML) MAMMOTH LAKES   ");
  EXPECT_EQ(s.con.CellColour(4, 2), 2);
  EXPECT_EQ(s.con.CellColour(5, 2), 3);
  EXPECT_EQ(s.Text(8, 65, 7), "PROGRAM");
  EXPECT_EQ(s.Row(10), std::string(80, ' '));
  EXPECT_EQ(s.Row(11), std::string(80, ' '));
  EXPECT_EQ(s.Text(12, 2, 8), "COUNTIES");
  EXPECT_EQ(s.con.CellColour(12, 2), 14);
  EXPECT_EQ(s.Text(14, 22, 12), "(LS) LASSON ");
  EXPECT_EQ(s.Text(28, 2, 50), "(KI) KINGS          (PU) PLUMA         (SN) SOLANO");
  EXPECT_EQ(s.Text(28, 54, 27), "(QQ) TO QUIT QUAVIS PROGRAM");
  EXPECT_EQ(s.con.CellColour(28, 54), 4);
  EXPECT_EQ(s.con.CellColour(28, 2), 2);
  // The yellow frame of the map area.
  EXPECT_EQ(s.Pixel(0, 300), 14);
  // The frame runs just outside a map area of 1,33 to 638,478, hence x 0 and 639 and y 32 and 479.
  // Pixel row 32 is the top of text row 3.
  EXPECT_EQ(s.Pixel(639, 300), 14);
  EXPECT_EQ(s.Pixel(300, 479), 14);
  EXPECT_EQ(s.Pixel(5, 32), 14);
  // The cursor waits at the prompt.
  EXPECT_EQ(s.con.CursorRow(), 1);
  // The prompt starts in column 45 and is 30 characters long, so the next free column is 75.
  EXPECT_EQ(s.con.CursorColumn(), 75);
}

// Each script holds just the two keys of one code, so no key is left to cut the pause short and
// the clock reaches 1. Mixed case is refused although both AC and ac style spellings have two
// letters.
TEST(AreaPrompt, RefusedCodesBeepPauseBeepAndAskAgain) {
  for (const char* keys : {"Ac", "aC", "A\r", "ZZ", "A{key}", "{key}{key}"}) {
    Session s(keys);
    s.Run();
    EXPECT_EQ(s.con.beeps(), 2) << keys;
    EXPECT_DOUBLE_EQ(s.backend.clock(), 1) << keys;
    EXPECT_EQ(s.Text(1, 1, 11), "           ") << "title gone after " << keys;
    EXPECT_EQ(s.Text(1, 45, 30), "ENTER LOCATION OF AREA TO VIEW") << keys;
    EXPECT_EQ(s.Text(4, 2, 22), "(AC) ALL OF CALIFORNIA") << "body intact after " << keys;
    EXPECT_EQ(s.Pixel(0, 300), 14);
  }
}

// The first Q ends the pause at once, so the clock stays at 0, and it is also the first letter of
// QQ, which then quits.
TEST(AreaPrompt, AKeyDuringThePauseEndsItAndCountsForTheNextCode) {
  Session s("xxQQ");
  s.Run();
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.con.beeps(), 2);
  EXPECT_DOUBLE_EQ(s.backend.clock(), 0);
}

TEST(AreaPrompt, QuitEndsAtOnceWithAClearedScreen) {
  for (const char* keys : {"QQ", "qq"}) {
    Session s(std::string(keys) + "more keys");
    s.Run();
    EXPECT_EQ(s.status, 0);
    // "more keys" is nine characters, so quitting took exactly the two keys of the code.
    EXPECT_EQ(s.backend.KeysLeft(), 9u);
    for (int r = 1; r <= 30; ++r) EXPECT_EQ(s.Row(r), std::string(80, ' '));
    // Blank text rows would not reveal a leftover map frame, which is drawn in pixels, so the
    // pixels are counted as well.
    int lit = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) lit += s.Pixel(x, y) != 0;
    }
    EXPECT_EQ(lit, 0);
  }
}

// Only the file name is compared, which keeps the test independent of the build directory.
TEST(AreaPrompt, EqHandsOverToTheEntryProgramBesideTheViewer) {
  for (const char* keys : {"EQ", "eq"}) {
    Session s(keys);
    s.Run();
    EXPECT_EQ(std::filesystem::path(s.replaced_by).filename(), "seisin") << keys;
  }
}

}  // namespace
}  // namespace quavis::testing
