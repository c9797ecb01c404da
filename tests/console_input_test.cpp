// Keyboard reads, pauses and the end of a script.
#include <gtest/gtest.h>

#include "backends/headless.h"
#include "common/console.h"
#include "common/keyscript.h"
#include "tests/test_host.h"

namespace quavis {
namespace {

// Checks how a Console reads numbers, lines and single keys, how a pause ends, and what happens
// when keys run out. A test hands its key script to a HeadlessBackend, builds a Console on it,
// then compares the value read with the row text, the cursor or the backend's clock. A read or an
// endless pause that finds the script empty throws ProgramEnd. The last test parses the script
// notation without a Console.
testing::TestHost host;

TEST(InputNumber, RefusesRepliesThatAreNotOneNumber) {
  // The first call takes four replies: abc, 1,2 and --3 are refused, then the empty one returns 0.
  // The second call gets 12.5 with blanks around it.
  HeadlessBackend backend("abc\r1,2\r--3\r\r 12.5 \r");
  Console con(backend, host);
  con.LocateCursor(1, 1);
  EXPECT_FLOAT_EQ(con.InputNumber("LON"), 0) << "an empty reply reads 0";
  EXPECT_FLOAT_EQ(con.InputNumber("LON"), 12.5f);
  // Three refusals, each followed by the prompt again on the next line.
  EXPECT_EQ(con.RowText(1).substr(0, 10), "LON? abc  ");
  EXPECT_EQ(con.RowText(2).substr(0, 16), "Redo from start ");
  EXPECT_EQ(con.RowText(3).substr(0, 9), "LON? 1,2 ");
  EXPECT_EQ(con.RowText(4).substr(0, 15), "Redo from start");
  EXPECT_EQ(con.RowText(5).substr(0, 9), "LON? --3 ");
  EXPECT_EQ(con.RowText(6).substr(0, 15), "Redo from start");
  EXPECT_EQ(con.RowText(7).substr(0, 5), "LON? ");
  // Three refusals use rows 1 to 6, the empty reply row 7 and 12.5 row 8, so the cursor ends on
  // row 9.
  EXPECT_EQ(con.CursorRow(), 9);
  EXPECT_EQ(con.CursorColumn(), 1);
}

TEST(InputNumber, AcceptsSignsPointsAndExponents) {
  HeadlessBackend backend("-.5\r+3\r1E3\r2.5d-1\r118.225\r");
  Console con(backend, host);
  EXPECT_FLOAT_EQ(con.InputNumber(""), -0.5f);
  // A leading plus, and D as well as E for the exponent, must be accepted: 2.5d-1 reads as 0.25.
  EXPECT_FLOAT_EQ(con.InputNumber(""), 3);
  EXPECT_FLOAT_EQ(con.InputNumber(""), 1000);
  EXPECT_FLOAT_EQ(con.InputNumber(""), 0.25f);
  EXPECT_EQ(con.InputNumber(""), 118.225f);
}

TEST(InputLine, EchoesAndEditsWithBackspaceAndKeepsTheRow) {
  // Two backspaces cut JAX to J, then AN94 completes JAN94.
  HeadlessBackend backend("JAX\b\bAN94\r");
  Console con(backend, host);
  con.LocateCursor(1, 70);
  EXPECT_EQ(con.InputLine(), "JAN94");
  EXPECT_EQ(con.RowText(1).substr(69, 6), "JAN94 ");
  // Enter must not advance the line here: five characters from column 70 leave the cursor at 75 on
  // the same row.
  EXPECT_EQ(con.CursorRow(), 1);
  EXPECT_EQ(con.CursorColumn(), 75);
}

TEST(Pause, AKeyEndsItAndStaysUnread) {
  HeadlessBackend backend("C");
  Console con(backend, host);
  con.Pause(5);
  EXPECT_DOUBLE_EQ(backend.clock(), 0) << "the key ended the pause at once";
  EXPECT_EQ(con.ReadKeys(1), "C");
}

TEST(Pause, ALoneAltEndsItAndLeavesNothing) {
  HeadlessBackend backend("{alt}X");
  Console con(backend, host);
  con.Pause(0);
  EXPECT_EQ(con.ReadKeys(1), "X");
}

// A key without a character (an arrow) ends a pause like Alt and leaves
// nothing; read, it is a keystroke of character 0 that no list accepts.
TEST(Pause, AKeyWithoutACharacterEndsItAndLeavesNothing) {
  HeadlessBackend backend("{key}X{key}");
  Console con(backend, host);
  con.Pause(5);
  EXPECT_DOUBLE_EQ(backend.clock(), 0);
  // The length is given because a plain literal would end at the zero character. The pause used up
  // the first {key}; the second one is read here.
  EXPECT_EQ(con.ReadKeys(2), std::string("X\0", 2));
}

TEST(Pause, WithoutKeysLastsItsTime) {
  HeadlessBackend backend("");
  Console con(backend, host);
  con.Pause(2);
  EXPECT_DOUBLE_EQ(backend.clock(), 2);
}

TEST(Pause, ZeroWaitsForAKeyAndEndsTheScriptWhenNoneIsLeft) {
  HeadlessBackend backend("");
  Console con(backend, host);
  EXPECT_THROW(con.Pause(0), ProgramEnd);
}

TEST(ReadKeys, ShowsNothingAndSkipsLoneModifiers) {
  HeadlessBackend backend("{shift}a\r");
  Console con(backend, host);
  con.LocateCursor(1, 75);
  // Enter counts as one of the two keys asked for, while the shift does not.
  EXPECT_EQ(con.ReadKeys(2), "a\r");
  EXPECT_EQ(con.RowText(1), std::string(80, ' '));
  EXPECT_THROW(con.ReadKeys(1), ProgramEnd);
}

TEST(Beep, IsCounted) {
  HeadlessBackend backend("");
  Console con(backend, host);
  con.Beep();
  con.Beep();
  EXPECT_EQ(con.beeps(), 2);
  EXPECT_EQ(backend.tones(), 2);
}

TEST(KeyScript, ParsesEscapesAndRefusesBadOnes) {
  std::string error;
  const auto keys = ParseKeyScript("a\\r\\e\\b\\t\\\\\\{{alt}{shift}{key}", &error);
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 10u);
  EXPECT_EQ((*keys)[1].ch, '\r');
  EXPECT_EQ((*keys)[2].ch, 27);
  EXPECT_EQ((*keys)[5].ch, '\\');
  EXPECT_EQ((*keys)[6].ch, '{');
  EXPECT_TRUE((*keys)[7].modifier_only);
  EXPECT_EQ((*keys)[9].ch, 0);
  EXPECT_FALSE((*keys)[9].modifier_only);
  // A parsed modifier doesn't keep which one it was, so {shift} is written back as {alt}.
  EXPECT_EQ(EncodeKeyScript(*keys), "a\\r\\e\\b\\t\\\\\\{{alt}{alt}{key}");
  EXPECT_FALSE(ParseKeyScript("\\q", &error));
  EXPECT_NE(error.find("\\q"), std::string::npos);
  EXPECT_FALSE(ParseKeyScript("{ctrl}", &error));
  // A backslash at the very end has nothing to escape and is refused.
  EXPECT_FALSE(ParseKeyScript("x\\", &error));
}

}  // namespace
}  // namespace quavis
