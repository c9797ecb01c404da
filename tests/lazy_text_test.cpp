// Text reaches the pixels only when they are seen, yet every picture equals
// one where each glyph was drawn the moment it was printed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backends/headless.h"
#include "common/console.h"
#include "common/font.h"
#include "tests/scratch_dir.h"
#include "tests/test_host.h"
#include "viewer/shell/shell.h"

namespace quavis {
namespace {

// The screen drawn eagerly, step by step, with the same raster primitives.
struct Eager {
  Framebuffer fb;
  // Both corners are inclusive, so this is the whole 640 by 480 screen until a step narrows it.
  // Text ignores it; the drawing steps clip to it and count from its corner.
  ViewPort view{0, 0, 639, 479};
  int row = 1, column = 1;
  // Draws each glyph straight into the picture at the cursor, leaving the cursor after the last
  // one. Row and column start at 1, so row 5, column 3 has its top left pixel at x 16, y 64.
  void Print(std::string_view text, int colour) {
    for (char ch : text) {
      // The wrap waits for the next character: after exactly 80 the column rests at 81 and nothing
      // has moved. Ten letters from column 75 put six on that row and four on the next.
      if (column > 80) NewLine();
      // Without the cast, a character above 127 could be negative where char is signed and index
      // before the table.
      const unsigned char* glyph = kFont8x16[static_cast<unsigned char>(ch)];
      for (int gy = 0; gy < 16; ++gy) {
        for (int gx = 0; gx < 8; ++gx) {
          // The top bit is the leftmost pixel. Clear bits write 0 instead of being skipped, so a
          // printed cell wipes out whatever was drawn beneath it.
          fb.Set((column - 1) * 8 + gx, (row - 1) * 16 + gy,
                 (glyph[gy] & (0x80 >> gx)) ? colour : 0);
        }
      }
      ++column;
    }
  }
  // On row 30 the row number stays and the picture moves up by one text row of 16 pixels, drawings
  // included.
  void NewLine() {
    column = 1;
    if (row < 30) {
      ++row;
      return;
    }
    Framebuffer moved;
    // 464 is 480 less 16, so y + 16 stops at 479, the last pixel row.
    for (int y = 0; y < 464; ++y) {
      for (int x = 0; x < 640; ++x) moved.Set(x, y, fb.At(x, y + 16));
    }
    fb = moved;
  }
};

// Whatever a backend was shown, kept.
struct Shown : HeadlessBackend {
  Shown() : HeadlessBackend("") {}
  // Copies the pixels, so later drawing cannot alter what was shown.
  void Present(const Frame& frame) override {
    last.assign(frame.pixels.begin(), frame.pixels.end());
  }
  // Empty means nothing was presented since the last comparison.
  std::vector<uint8_t> last;
};

// One action in two forms, which must have the same effect for the comparison to mean anything.
struct Step {
  std::function<void(Console&)> lazy;
  std::function<void(Eager&)> eager;
};

// The lambdas capture by value because they run after this function has returned and its
// parameters are gone.
Step Text(int row, int column, std::string text, int colour, bool newline = false) {
  return {[=](Console& c) {
            c.LocateCursor(row, column);
            c.SetTextColour(colour);
            c.PrintText(text, newline);
          },
          [=](Eager& e) {
            e.row = row;
            e.column = column;
            e.Print(text, colour);
            if (newline) e.NewLine();
          }};
}
Step Line(int x1, int y1, int x2, int y2, int colour) {
  return {[=](Console& c) {
            c.DrawLine({float(x1), float(y1)}, {float(x2), float(y2)}, colour);
          },
          [=](Eager& e) {
            // Without a world window, points count from the view port's corner.
            const int ox = e.view.x1, oy = e.view.y1;
            e.fb.Line(e.view, ox + x1, oy + y1, ox + x2, oy + y2, colour);
          }};
}
Step Circle(int x, int y, int r, int colour) {
  return {[=](Console& c) {
            c.DrawCircle({float(x), float(y)}, float(r), colour);
          },
          [=](Eager& e) { e.fb.Circle(e.view, e.view.x1 + x, e.view.y1 + y, r, colour); }};
}
Step Fill(int x, int y, int paint, int border) {
  return {[=](Console& c) {
            c.FloodFill({float(x), float(y)}, paint, border);
          },
          [=](Eager& e) { e.fb.Fill(e.view, e.view.x1 + x, e.view.y1 + y, paint, border); }};
}
// The border lies one pixel outside the port: a port from 20, 116 to 300, 300 gets a box from 19,
// 115 to 301, 301. It is therefore drawn against the whole screen, as the port itself would clip
// it away.
Step ViewPortWithBorder(int x1, int y1, int x2, int y2, int border) {
  return {[=](Console& c) { c.SetViewPort(x1, y1, x2, y2, border); },
          [=](Eager& e) {
            e.fb.Box({0, 0, 639, 479}, x1 - 1, y1 - 1, x2 + 1, y2 + 1, border);
            e.view = {x1, y1, x2, y2};
          }};
}
Step ClearViewPort() {
  return {[](Console& c) { c.ClearViewPort(); }, [](Eager& e) { e.fb.FillRect(e.view, 0); }};
}
// Changes no pixels, so the eager side does nothing; it makes the console hand over a picture
// midway through a case.
Step Show() {
  return {[](Console& c) { c.Present(); }, [](Eager&) {}};
}

TEST(LazyText, EveryPictureEqualsTheTextDrawnAtOnce) {
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"a line drawn over text", {Text(5, 3, "HELLO", 14), Line(0, 70, 200, 75, 4)}},
      {"text printed over a line", {Line(0, 70, 200, 75, 4), Text(5, 3, "HELLO", 14)}},
      {"text, shown, then drawn over",
       {Text(5, 3, "HELLO", 14), Show(), Circle(40, 72, 9, 12), Text(6, 1, "x", 2)}},
      {"a fill stopped by the glyphs of pending text",
       {Text(10, 10, "OOOO", 9), Line(70, 150, 120, 150, 9), Line(70, 175, 120, 175, 9),
        Line(70, 150, 70, 175, 9), Line(120, 150, 120, 175, 9), Fill(90, 152, 5, 9)}},
      {"a cell printed twice with drawing in between",
       {Text(3, 1, "AB", 7), Circle(200, 40, 5, 3), Text(3, 1, "C", 13), Line(0, 40, 639, 40, 1)}},
      {"pending text scrolled up, then drawn over",
       {Text(29, 1, "second last", 11), Text(30, 1, "last", 10, true), Line(0, 440, 100, 460, 6)}},
      {"a view port border and a clear over half a cell",
       {Text(8, 1, std::string(80, '#'), 15), ViewPortWithBorder(20, 116, 300, 300, 14),
        Text(9, 5, "inside", 3), ClearViewPort(), Line(0, 0, 639, 479, 2)}},
      {"a row wrapped onto the next", {Text(12, 75, "ABCDEFGHIJ", 6), Line(600, 170, 639, 200, 5)}},
  };
  for (const auto& c : cases) {
    Shown backend;
    testing::TestHost host;
    Console con(backend, host);
    Eager eager;
    for (const Step& s : c.steps) {
      s.lazy(con);
      s.eager(eager);
      // Checked after every step, so a picture is compared with the eager one as it stood at that
      // moment, not at the end.
      if (!backend.last.empty()) {
        const std::vector<uint8_t> want(eager.fb.data(), eager.fb.data() + 640 * 480);
        EXPECT_EQ(backend.last, want) << c.name << ": what the backend was shown";
        backend.last.clear();
      }
    }
    // Cases without a Show step are compared here, through the frame the console gives on request.
    const Frame frame = con.frame();
    EXPECT_TRUE(std::equal(frame.pixels.begin(), frame.pixels.end(), eager.fb.data())) << c.name;
  }
}

// Every screen a session showed, with its text grid and cursor, and the last.
struct AllShown : HeadlessBackend {
  using HeadlessBackend::HeadlessBackend;
  void Present(const Frame& frame) override {
    HeadlessBackend::Present(frame);
    shown.push_back(Flat(frame));
  }
  // Joins pixels, characters, colours and cursor into one string, so a single comparison covers
  // them all. The comma keeps cursor 1,12 apart from 11,2.
  static std::string Flat(const Frame& f) {
    std::string s(f.pixels.begin(), f.pixels.end());
    s.append(f.cells.begin(), f.cells.end());
    s.append(f.cell_colours.begin(), f.cell_colours.end());
    s += std::to_string(f.cursor_row) + "," + std::to_string(f.cursor_column);
    return s;
  }
  std::vector<std::string> shown;
};

// Plays the keys in a fresh console and returns the screens in order. The closing frame is added
// even if it was never presented, so the result has at least one entry.
std::vector<std::string> PlayShowingAll(std::string_view keys, const std::filesystem::path& home,
                                        bool hold_back) {
  AllShown backend(keys);
  testing::TestHost host(home);
  Console con(backend, host);
  con.set_hold_back_text(hold_back);
  ShellState state;
  RunToEnd([&] { RunViewer(con, state); });
  backend.shown.push_back(AllShown::Flat(con.frame()));
  return backend.shown;
}

// The status lines playback holds back until the screen is seen equal each
// item of each event printed at once, on every screen shown: values longer
// and shorter than the ones before, a line that wraps past row 1, unknown
// magnitudes, numbers not plain decimals, rings, a record cut short, and
// months missing from ALL.
TEST(LazyText, HeldBackStatusLinesEqualEachItemPrintedAtOnce) {
  testing::ScratchDir home;
  // Adjacent literals join, so the fourth record's first field is 82 letters, wider than the 80
  // columns. The last record ends within its third number, with no line end.
  testing::WriteBytes(home / "EQFEB92.DAT",
                      "01,1300, 3.5 -118.38  34.183 \r\n"
                      "2,13, ? -118.3833  34.18333 \r\n"
                      "03,1302, 1.234567e3 -1.18e2 3.4E1 \r\n"
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWX"
                      "YZABCD,1303, 2.5 "
                      "-118.1 34.1 \r\n"
                      "05,1305, -0.0 -118.00000001 34.0000 \r\n"
                      "06,1306, 0.0009999 -117.3 33.3 \r\n"
                      "07,1307, 6.2 -118.5 34.5 \r\n"
                      "08,1308, 3.50000000000 -118.3 34.3 \r\n"
                      "09,1309, .5 -118. 34.3abc \r\n"
                      "10,1310, 5.5 -116.3 +33.3 \r\n"
                      "11,1311, 2 -116.3 33.3 \r\n"
                      "12,1312, 4.1 -116");
  // With February this makes two months on disk, leaving ten for ALL to find missing.
  testing::WriteBytes(home / "EQJAN92.DAT", "31,2359, 1.0 -120.5 36.5 \r\n");
  for (const char* keys : {"ACEFFEB92\r", "ACE1FEB92\r", "ACE0FEB92\r            ", "ACEFALL\r",
                           "ACEFJAN92\rEFFEB92\rM"}) {
    const auto held = PlayShowingAll(keys, home.path(), true);
    const auto printed = PlayShowingAll(keys, home.path(), false);
    // Two empty or very short sessions would also be equal; this demands at least two presented
    // screens besides the closing frame.
    EXPECT_GT(held.size(), 2u) << keys;
    // Comparing inside EXPECT_TRUE keeps a failure to the keys and screen counts, where EXPECT_EQ
    // would print the raw screens.
    EXPECT_TRUE(held == printed) << "keys " << keys << ": " << held.size() << " and "
                                 << printed.size() << " screens";
  }
}

}  // namespace
}  // namespace quavis
