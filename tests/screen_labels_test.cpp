// Taps and clicks on the screen's own labels: the label under the pointer,
// found from the text grid, is typed.
#include "common/screen_labels.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <variant>

#include "backends/headless.h"
#include "common/console.h"
#include "common/keyscript.h"
#include "entry/seisin.h"
#include "tests/scratch_dir.h"
#include "tests/session.h"
#include "viewer/shell/shell.h"

namespace quavis {
namespace {

using testing::Session;
using testing::SourceDir;
using testing::TestHost;

// The real screens' rows, and what a tap on each column of them types.
TEST(LabelAt, TheFormsTheScreensOfferKeysIn) {
  struct Case {
    const char* row;
    const char* marks;  // under each column: the keys typed there ('.' none)
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {" (AC) ALL OF CALIFORNIA        (PC) PARKFIELD",
       ".0000000000000000000000........11111111111111",
       {"AC", "PC"}},
      {"(C)TY (S)QS (F)TS (M)AP MENU ", "00000.11111.22222.3333333333.", {"C", "S", "F", "M"}},
      {"ENTER 1-5 (SECONDS) 0 FOR KEY CONTROL.(USE ALT. KEY),(F) FOR NONSTOP",
       "......0.1...........222222222222222222222222222222222333333333333333",
       {"1", "5", "0", "F"}},
      {"PRESS ( Q ) TO QUIT PROGRAM AT THIS TIME.",
       "......00000000000000000000000000000000000",
       {"Q"}},
      {"DO NOT TYPE IN THE ( .DAT ) EXTENSION !", ".......................................", {}},
      {"TYPE  (99) TO QUIT", "......000000000000", {"99"}},
      {"WOULD YOU LIKE TO START THE QUAVIS PROGRAM ?  Y / N",
       "..............................................0...1",
       {"Y", "N"}},
      {"IF DATE IS UNKNOWN TYPE ?  ", "........................0..", {"?"}},
      {"WHAT MONTH & YEAR ? EXAMPLE JAN94 OR ALL:",
       ".........................................",
       {}},
      {"1.0-1.9 2.0-2.9 (SECONDS) (ABC) ()", "..................................", {}},
      {"       8       47           25    3 AMADOR",
       "..........................................",
       {}},
  };
  for (const Case& c : cases) {
    const std::string row = c.row;
    ASSERT_EQ(std::string(c.marks).size(), row.size()) << row;
    for (size_t i = 0; i < row.size(); ++i) {
      const std::string want = c.marks[i] == '.' ? "" : c.keys[c.marks[i] - '0'];
      EXPECT_EQ(LabelAt(row, static_cast<int>(i) + 1), want) << row << " at column " << i + 1;
    }
  }
  EXPECT_EQ(LabelAt("(A)", 0), "");
  EXPECT_EQ(LabelAt("(A)", 4), "");
}

// Key-script keys and taps on the text a screen shows, in order, as a window
// or the page delivers them; a tap is resolved on the screen last shown.
class TapBackend : public Backend {
 public:
  struct Tap {
    std::string text;  // the first cell of this text on the screen is tapped
    int dx = 0;        // cells to the right of it
  };
  using Step = std::variant<std::string, Tap>;
  explicit TapBackend(std::initializer_list<Step> steps) {
    for (const Step& s : steps) {
      if (const auto* keys = std::get_if<std::string>(&s)) {
        const auto parsed = ParseKeyScript(*keys, nullptr);
        for (const KeyEvent& k : *parsed) steps_.push_back(k);
      } else {
        steps_.push_back(std::get<Tap>(s));
      }
    }
  }

  void Present(const Frame& frame) override { shown_ = Snapshot(frame); }
  InputEvent NextKey(double timeout_s) override {
    if (steps_.empty()) {
      if (timeout_s < 0) return InputEvent::End(0);
      clock_ += timeout_s;
      return InputEvent::Timeout();
    }
    const auto step = steps_.front();
    steps_.pop_front();
    if (const auto* key = std::get_if<KeyEvent>(&step)) return InputEvent::Key(*key);
    const Tap& tap = std::get<Tap>(step);
    const Frame f = shown_.frame();
    for (int row = 1; row <= Frame::kRows; ++row) {
      const size_t at = f.Row(row).find(tap.text);
      if (at == std::string_view::npos) continue;
      const int column = static_cast<int>(at) + tap.dx;  // 0-based
      return InputEvent::Point(column * 8 + 3, (row - 1) * 16 + 9);
    }
    ADD_FAILURE() << "no \"" << tap.text << "\" on the screen";
    return InputEvent::Point(-1, -1);
  }
  double Now() override { return clock_; }
  void Tone() override { ++tones; }
  std::vector<KeyEvent> RemainingKeys() const override { return {}; }
  bool Scripted() const override { return false; }

  int tones = 0;
  double clock_ = 0;

 private:
  std::deque<std::variant<KeyEvent, Tap>> steps_;
  Snapshot shown_;
};

struct Outcome {
  std::string rows;  // every row of the screen at the end
  int status = -1;
};

template <typename Program>
Outcome RunOn(Backend& backend, const std::filesystem::path& home, Program program) {
  TestHost host(home);
  Console con(backend, host);
  Outcome run;
  const ProgramOutcome end = RunToEnd([&] { program(con); });
  if (end.kind == ProgramOutcome::Kind::kEnded) run.status = end.status;
  if (end.kind == ProgramOutcome::Kind::kReplaced) run.status = 100;
  for (int row = 1; row <= Frame::kRows; ++row) run.rows += con.RowText(row) + "\n";
  run.rows += std::to_string(con.CursorRow()) + "," + std::to_string(con.CursorColumn());
  // The picture too: a label typed must draw what its keys draw.
  const Framebuffer& p = con.picture();
  run.rows += std::string(reinterpret_cast<const char*>(p.data()), 640 * 480);
  return run;
}

Outcome Viewer(Backend& backend) {
  return RunOn(backend, SourceDir() / "data", [](Console& con) {
    ShellState state;
    RunViewer(con, state);
  });
}

TEST(LabelTaps, ATapOnAViewersLabelActsAsItsKeys) {
  using Tap = TapBackend::Tap;
  struct Case {
    const char* name;
    std::initializer_list<TapBackend::Step> taps;
    const char* keys;
  };
  const Case cases[] = {
      {"the menu's (SF)", {Tap{"(SF)"}}, "SF"},
      {"a county's name", {Tap{"SAN FRANCISCO", 4}}, "SF"},
      {"the command bar", {Tap{"(AC)"}, Tap{"(F)TS", 3}, Tap{"(C)TY"}}, "ACFC"},
      {"(M)AP MENU's MENU", {std::string("AC"), Tap{"(M)AP MENU", 7}}, "ACM"},
      {"the speed, nonstop, and a month",
       {std::string("LNE"), Tap{"(F) FOR", 5}, std::string("JUN92\\r")},
       "LNEFJUN92\\r"},
      {"the speed 0 and Alt",
       {std::string("LNE"), Tap{"0 FOR KEY"}, std::string("JUN92\\r{alt}")},
       "LNE0JUN92\\r{alt}"},
      {"taps beside the labels do nothing",
       {Tap{"QUAVIS MENU"}, Tap{"COUNTIES"}, Tap{"(AC)", -1}, Tap{"(OO)"}},
       "OO"},
  };
  for (const Case& c : cases) {
    HeadlessBackend keys(c.keys);
    TapBackend taps(c.taps);
    const Outcome want = Viewer(keys), got = Viewer(taps);
    EXPECT_EQ(got.status, want.status) << c.name;
    EXPECT_TRUE(got.rows == want.rows) << c.name << "\n" << got.rows.substr(0, 81 * 30);
  }
}

// A tap during a pause ends it only where it types something.
TEST(LabelTaps, InAPauseOnlyALabelEndsIt) {
  using Tap = TapBackend::Tap;
  TapBackend beside({std::string("LNE5JUN92\\r"), Tap{"1.0-1.9"}});
  HeadlessBackend waited("LNE5JUN92\\r");
  Viewer(beside);
  Viewer(waited);
  EXPECT_EQ(beside.clock_, waited.clock()) << "a tap beside the labels shortened no pause";
}

// In an edited line a label is the whole reply: Enter follows it.
TEST(LabelTaps, InAnEditedLineTheLabelIsTheReply) {
  using Tap = TapBackend::Tap;
  testing::ScratchDir dir;
  auto seisin = [&](Backend& b) {
    return RunOn(b, dir.path(), [](Console& con) { RunSeisin(con); });
  };
  {
    TapBackend taps({Tap{"( Q )", 2}});
    HeadlessBackend keys("Q\\r");
    EXPECT_EQ(seisin(taps).rows, seisin(keys).rows);
  }
  {
    // The day's ?, then (99) to end, then Y / N's N.
    const std::string rest = "1300\\r4.5\\r117\\r0\\r0\\r34\\r30\\r0\\r";
    TapBackend taps({std::string("C:\\\\QUAVIS\\\\EQTEST\\r"), Tap{"TYPE ?", 5}, rest,
                     Tap{"(99) TO QUIT", 6}, Tap{"Y / N", 4}});
    HeadlessBackend keys("C:\\\\QUAVIS\\\\EQTEST\\r?\\r" + rest + "99\\rN");
    const Outcome got = seisin(taps), want = seisin(keys);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.rows, want.rows);
  }
}

}  // namespace
}  // namespace quavis
