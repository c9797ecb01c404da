// The towns layer over a small town file of its own, and the shipped list.
#include "viewer/layers/towns.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/child_process.h"
#include "tests/layer_fixture.h"
#include "tests/scratch_dir.h"
#include "tests/session.h"

namespace quavis::testing {
namespace {

namespace fs = std::filesystem;

// Runs the towns layer against small town lists written to a scratch directory that serves as the
// console's home, then reads pixels, message text and beep counts back. MapOf keeps a picture of
// the view before the layer runs and ChangedSince counts what differs afterwards, so a test can
// show that nothing else was touched. The last two tests reach the layer by keys through whole
// sessions, and two others use the list in the source tree's data directory.
class TownsTest : public LayerTest {
 protected:
  void SetUp() override {
    // With an empty path the town files would land in the working directory, so the set-up stops
    // here.
    ASSERT_FALSE(scratch_.path().empty());
    host.home = dir_;
  }
  // The file is found as DOS would, whatever its case.
  void WriteTowns(const std::string& bytes) {
    // Opening for output truncates, so a second call replaces the list instead of adding to it.
    std::ofstream(dir_ / "caltowns.dat", std::ios::binary) << bytes;
  }
  // A marked map of the view, so what the layer leaves can be compared.
  std::string MapOf(const std::string& code) {
    ShowView(code);
    con.DrawLine({-125, 38}, {-113, 38}, 3);
    return Pixels();
  }

  ScratchDir scratch_;
  // Refers into scratch_, which must stay declared above it because members are initialised in
  // declaration order.
  const fs::path& dir_ = scratch_.path();
};

TEST_F(TownsTest, AcMarksEachTownWithOneDotAndCropsTheRest) {
  // A comma and a blank both separate the numbers. -100 lies east of the window's edge at -113, so
  // two dots remain.
  WriteTowns("-118.244,34.052\r\n-122.419 37.775\r\n-100,40\r\n");
  const std::string before = MapOf("AC");
  Towns(con);
  EXPECT_EQ(At(-118.244, 34.052), 14);
  EXPECT_EQ(At(-122.419, 37.775), 14);
  const PixelPoint la = con.ToPixel({-118.244f, 34.052f});
  EXPECT_EQ(con.picture().At(la.x + 1, la.y), 0) << "a single dot";
  // Only the two pixels changed; the town east of the window left nothing.
  EXPECT_EQ(ChangedSince(before), 2);
  EXPECT_EQ(con.beeps(), 0);
}

TEST_F(TownsTest, AFifoOrADeviceIsNotAFileAndTheMapStays) {
  ASSERT_EQ(::mkfifo((dir_ / "CALTOWNS.DAT").c_str(), 0644), 0);
  for (bool device : {false, true}) {
    if (device) {
      fs::remove(dir_ / "CALTOWNS.DAT");
      fs::create_symlink("/dev/zero", dir_ / "CALTOWNS.DAT");
    }
    // Opening a FIFO to read blocks until a writer comes, and /dev/zero never ends. The child with
    // its time limit turns such a hang into a failed check.
    const int status = RunInChild(
        [&] {
          ShowView("AC");
          Towns(con);
          return con.RowText(1).rfind("Not a file: CALTOWNS.DAT ", 0) == 0 && con.beeps() == 1 ? 0
                                                                                               : 1;
        },
        10);
    EXPECT_EQ(status, 0) << (device ? "/dev/zero" : "FIFO")
                         << (status == kTimedOut ? ": hung" : "");
  }
}

TEST_F(TownsTest, CountyViewMarksAreSmallFilledDiscs) {
  // LA: two towns, the second on the line drawn across the view at 34.3.
  WriteTowns("-118.244,34.052\r\n\r\n-118.5,34.3\r\n");
  ShowView("LA");
  con.DrawLine({-119, 34.3}, {-117.5, 34.3}, 3);
  Towns(con);
  const PixelPoint c = con.ToPixel({-118.244f, 34.052f});
  // Radius 0.004 is two pixels here (638 / 1.5 * 0.004).
  for (int d : {-2, -1, 0, 1, 2}) {
    EXPECT_EQ(con.picture().At(c.x + d, c.y), 14) << d;
    EXPECT_EQ(con.picture().At(c.x, c.y + d), 14) << d;
  }
  EXPECT_EQ(con.picture().At(c.x + 4, c.y), 0);
  EXPECT_EQ(con.picture().At(c.x, c.y - 4), 0);
  // The fill stops only at yellow: the cyan line inside the mark is painted.
  EXPECT_EQ(At(-118.5, 34.3), 14);
  const PixelPoint w = con.ToPixel({-118.5f, 34.3f});
  EXPECT_EQ(con.picture().At(w.x + 1, w.y), 14);
  // Four pixels out is past the two-pixel disc, so cyan here shows that the fill stayed inside its
  // yellow outline.
  EXPECT_EQ(con.picture().At(w.x + 4, w.y), 3);
}

TEST_F(TownsTest, TheFileIsReadAfreshAtEachCall) {
  WriteTowns("-118.244,34.052\r\n");
  ShowView("LA");
  Towns(con);
  // Black before the rewrite, so the yellow checked below can come only from the second list.
  EXPECT_EQ(At(-118.0, 34.5), 0);
  WriteTowns("-118.0,34.5\r\n");
  Towns(con);
  EXPECT_EQ(At(-118.0, 34.5), 14);
}

TEST_F(TownsTest, AnEmptyFileDrawsNothing) {
  // No bytes, blank lines alone and a lone Ctrl-Z, the DOS end-of-file mark, each count as a list
  // without towns and not as an error.
  for (const char* bytes : {"", "\r\n\r\n", "\x1a"}) {
    WriteTowns(bytes);
    const std::string before = MapOf("LA");
    Towns(con);
    EXPECT_EQ(ChangedSince(before), 0);
    EXPECT_EQ(con.beeps(), 0);
  }
}

TEST_F(TownsTest, AMissingFileIsReportedAndTheMapStays) {
  const std::string before = MapOf("LA");
  Towns(con);
  EXPECT_EQ(Text(1, 1, 29), "File not found: CALTOWNS.DAT ");
  EXPECT_EQ(con.beeps(), 1);
  // The message covers text row 1, which is pixel rows 0 to 15; the 16 keeps them out of the
  // comparison.
  EXPECT_EQ(ChangedSince(before, 16), 0);
}

TEST_F(TownsTest, AnOddNumberAtTheEndIsReportedAfterTheTownsBeforeIt) {
  // Three numbers make one pair and a longitude without its latitude.
  WriteTowns("-118.244,34.052\r\n-118.0\r\n");
  ShowView("LA");
  Towns(con);
  EXPECT_EQ(At(-118.244, 34.052), 14);
  EXPECT_EQ(Text(1, 1, 37), "Input past end of file: CALTOWNS.DAT ");
  EXPECT_EQ(con.beeps(), 1);
}

TEST(TownList, TheShippedFileHoldsCaliforniaTownsOneALine) {
  std::ifstream in(fs::path(QUAVIS_SOURCE_DIR) / "data" / "CALTOWNS.DAT", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex line(R"(-1[12]\d\.\d{3},[34]\d\.\d{3}\r\n)");
  size_t towns = 0;
  for (size_t at = 0; at < bytes.size(); ++towns) {
    const size_t end = bytes.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "the last line ends with CR LF";
    const std::string text = bytes.substr(at, end + 1 - at);
    ASSERT_TRUE(std::regex_match(text, line)) << text;
    // stof stops at the comma, so the whole line gives the longitude.
    const float x = std::stof(text);
    const float y = std::stof(text.substr(text.find(',') + 1));
    // Narrower than the pattern, which would let -129.999 through.
    EXPECT_TRUE(x > -124.5f && x < -114.0f && y > 32.4f && y < 42.1f) << text;
    at = end + 1;
  }
  EXPECT_GT(towns, 900u);
}

TEST_F(TownsTest, TheShippedListMarksTheStateWithoutAMessage) {
  host.home = fs::path(QUAVIS_SOURCE_DIR) / "data";
  ShowView("AC");
  Towns(con);
  EXPECT_EQ(con.beeps(), 0);
  EXPECT_EQ(At(-118.244, 34.052), 14) << "Los Angeles";
  EXPECT_EQ(At(-121.895, 37.339), 14) << "San Jose";
  EXPECT_EQ(At(-116, 40), 0) << "Nevada";
}

TEST_F(TownsTest, TThroughTheShellMarksTheTownsAndTheBarComesBack) {
  WriteTowns("-118.244,34.052\r\n");
  Session s("LAT", dir_);
  s.Run();
  EXPECT_EQ(s.At(-118.244, 34.052), 14);
  EXPECT_EQ(s.Text(1, 1, 18), "(C)TY (S)QS (F)TS ");
  EXPECT_EQ(s.con.beeps(), 0);
}

// The message stays up for two seconds; a key ends the wait and is the next
// command.
TEST_F(TownsTest, AfterAMissingFileTheNextKeyIsACommandAgain) {
  // G is already waiting when the message appears, so the pause ends with the clock at 0. The
  // second session has no key left and waits the full two seconds.
  Session s("LATG", dir_);
  s.Run();
  EXPECT_EQ(s.con.beeps(), 1);
  EXPECT_DOUBLE_EQ(s.backend.clock(), 0);
  EXPECT_EQ(s.Text(4, 12, 6), "118.75") << "G drew the grid";
  EXPECT_EQ(s.Text(1, 1, 18), "(C)TY (S)QS (F)TS ");

  Session waited("LAT", dir_);
  waited.Run();
  EXPECT_DOUBLE_EQ(waited.backend.clock(), 2);
  EXPECT_EQ(waited.Text(1, 1, 18), "(C)TY (S)QS (F)TS ");
}

}  // namespace
}  // namespace quavis::testing
