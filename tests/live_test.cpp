// LIVE at the month question: the current UTC month played, then watched
// for records appended or written anew, waiting for a file that is not
// there yet; headless it plays what is there and ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/eventfile.h"
#include "common/palette.h"
#include "tests/scratch_dir.h"
#include "tests/session.h"
#include "viewer/events/live_month.h"

namespace quavis::testing {
namespace {

// A person at the keys: when the script is used up, each one-second look
// of the watch runs the next step (which may write the file), and then a
// key ends the watch.
class WatchedBackend : public HeadlessBackend {
 public:
  WatchedBackend(std::string_view keys, std::vector<std::function<void()>> steps)
      : HeadlessBackend(keys), steps_(std::move(steps)) {}
  bool Scripted() const override { return false; }
  InputEvent NextKey(double timeout_s) override {
    if (KeysLeft() > 0 || timeout_s < 0.99 || ended_by_key) {
      return HeadlessBackend::NextKey(timeout_s);
    }
    if (step_ < steps_.size()) {
      steps_[step_++]();
      return HeadlessBackend::NextKey(timeout_s);
    }
    ended_by_key = true;
    return InputEvent::Key({'\r'});
  }
  size_t steps_run() const { return step_; }
  bool ended_by_key = false;

 private:
  std::vector<std::function<void()>> steps_;
  size_t step_ = 0;
};

// Whether a circle of the colour is drawn around the world point.
bool DrawnAround(const Console& con, float x, float y, int colour) {
  const PixelPoint p = con.ToPixel({x, y});
  for (int dy = -6; dy <= 6; ++dy) {
    for (int dx = -6; dx <= 6; ++dx) {
      const int px = static_cast<int>(p.x) + dx, py = static_cast<int>(p.y) + dy;
      if (px >= 0 && py >= 0 && px < 640 && py < 480 && con.picture().At(px, py) == colour) {
        return true;
      }
    }
  }
  return false;
}

std::string Record(const char* day, const char* time, float mag, float lon, float lat) {
  return FormatEventRecord({day, time, mag, lon, lat});
}

TEST(LiveTest, WaitsForTheMonthFileThenDrawsWhatIsAppendedOrWrittenAnew) {
  ScratchDir home;
  const std::string name = MonthFileName(CurrentUtcMonth());
  const auto file = home / name;
  Console* con = nullptr;
  std::string waiting_row;
  const std::vector<std::function<void()>> steps = {
      [&] {
        waiting_row = con->RowText(1);
        WriteBytes(file, Record("01", "0100", 3.5f, -118.0f, 34.0f));
      },
      [&] {
        EXPECT_TRUE(DrawnAround(*con, -118.0f, 34.0f, kLightBlue));
        Failure failure;
        auto writer = EventWriter::Open(file, &failure);
        ASSERT_TRUE(writer) << failure.text;
        std::string error;
        ASSERT_TRUE(writer->Write({"02", "0200", 4.2f, -121.0f, 37.5f}, &error)) << error;
      },
      [&] {
        EXPECT_TRUE(DrawnAround(*con, -121.0f, 37.5f, kLightGreen));
        EXPECT_NE(con->RowText(1).find("4.2"), std::string::npos) << con->RowText(1);
        // An import writes the month anew, in time order, with one more.
        WriteBytes(home / "new", Record("01", "0100", 3.5f, -118.0f, 34.0f) +
                                     Record("01", "1200", 2.5f, -116.0f, 33.0f) +
                                     Record("02", "0200", 4.2f, -121.0f, 37.5f));
        std::filesystem::rename(home / "new", file);
      },
      [&] { EXPECT_TRUE(DrawnAround(*con, -116.0f, 33.0f, kBrown)); },
  };
  WatchedBackend backend("ACEFlive\\r", steps);
  TestHost host(home.path());
  Console console(backend, host);
  con = &console;
  ShellState state;
  RunToEnd([&] { RunViewer(console, state); });
  EXPECT_EQ(backend.steps_run(), steps.size());
  EXPECT_TRUE(backend.ended_by_key);
  EXPECT_EQ(waiting_row.rfind("LIVE: WAITING FOR " + name + " ", 0), 0u) << waiting_row;
}

// Headless, LIVE is the month played as its code plays it, and ends.
TEST(LiveTest, HeadlessItPlaysWhatTheFileHoldsAndEnds) {
  ScratchDir home;
  const MonthCode month = CurrentUtcMonth();
  WriteBytes(home / MonthFileName(month), Record("03", "0400", 3.1f, -118.5f, 34.2f) +
                                              Record("04", "0500", 6.2f, -117.0f, 35.0f));
  const std::string code = MonthFileName(month).substr(2, 5);  // "JAN27"
  Session live("ACEFLIVE\\r", home.path());
  Session played("ACEF" + code + "\\r", home.path());
  live.Run();
  played.Run();
  EXPECT_EQ(0, std::memcmp(live.con.picture().data(), played.con.picture().data(), 640 * 480));
  EXPECT_EQ(live.backend.tones(), played.backend.tones());
  EXPECT_TRUE(DrawnAround(live.con, -118.5f, 34.2f, kLightBlue));
}

}  // namespace
}  // namespace quavis::testing
