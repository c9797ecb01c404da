// Text reaches the pixels only when they are seen, yet every picture equals
// one where each glyph was drawn the moment it was printed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backends/headless.h"
#include "common/console.h"
#include "common/font.h"
#include "tests/test_host.h"

namespace quavis {
namespace {

// The screen drawn eagerly, step by step, with the same raster primitives.
struct Eager {
  Framebuffer fb;
  // Corners are inclusive, so this is the whole 640 by 480 screen until ViewPortWithBorder narrows
  // it.
  ViewPort view{0, 0, 639, 479};
  int row = 1, column = 1;
  // The wrap is checked before a glyph is drawn, not after, so text ending in column 80 leaves
  // column at 81 and moves nothing until another glyph follows. Ten letters from column 75 put A
  // to F in columns 75 to 80 and G in column 1 of the next row.
  void Print(std::string_view text, int colour) {
    for (char ch : text) {
      if (column > 80) NewLine();
      const unsigned char* glyph = kFont8x16[static_cast<unsigned char>(ch)];
      for (int gy = 0; gy < 16; ++gy) {
        for (int gx = 0; gx < 8; ++gx) {
          // Unset glyph bits are written as 0, so a character replaces all that lay in its 8 by 16
          // cell; row 5, column 3 covers x 16 to 23 and y 64 to 79. The view port plays no part
          // here.
          fb.Set((column - 1) * 8 + gx, (row - 1) * 16 + gy,
                 (glyph[gy] & (0x80 >> gx)) ? colour : 0);
        }
      }
      ++column;
    }
  }
  // On row 30 the row number stays and the picture moves up by one text row instead.
  void NewLine() {
    column = 1;
    if (row < 30) {
      ++row;
      return;
    }
    Framebuffer moved;
    // 464 is 480 less one 16-pixel text row, which keeps y + 16 at 479 or below.
    for (int y = 0; y < 464; ++y) {
      for (int x = 0; x < 640; ++x) moved.Set(x, y, fb.At(x, y + 16));
    }
    fb = moved;
  }
};

// Whatever a backend was shown, kept.
struct Shown : HeadlessBackend {
  Shown() : HeadlessBackend("") {}
  // Copies the pixels, so the test can compare them after the call with the picture as it stood
  // then.
  void Present(const Frame& frame) override {
    last.assign(frame.pixels.begin(), frame.pixels.end());
  }
  std::vector<uint8_t> last;
};

// One drawing action in two forms; the test runs both before it compares, so they must describe
// the same result.
struct Step {
  std::function<void(Console&)> lazy;
  std::function<void(Eager&)> eager;
};

// The lambdas capture by value because they run long after the arguments are gone.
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
// The fill reads pixels to find its border, so glyphs in the border colour stop it only if they
// have been drawn by then.
Step Fill(int x, int y, int paint, int border) {
  return {[=](Console& c) {
            c.FloodFill({float(x), float(y)}, paint, border);
          },
          [=](Eager& e) { e.fb.Fill(e.view, e.view.x1 + x, e.view.y1 + y, paint, border); }};
}
Step ViewPortWithBorder(int x1, int y1, int x2, int y2, int border) {
  return {[=](Console& c) { c.SetViewPort(x1, y1, x2, y2, border); },
          [=](Eager& e) {
            // The border lies one pixel outside the view port, 19,115 to 301,301 for 20,116 to
            // 300,300, so it is drawn against the full screen rather than the view.
            e.fb.Box({0, 0, 639, 479}, x1 - 1, y1 - 1, x2 + 1, y2 + 1, border);
            e.view = {x1, y1, x2, y2};
          }};
}
// A view port starting at x 20 cuts through column 3, which covers x 16 to 23, so half of that
// cell must survive the clear.
Step ClearViewPort() {
  return {[](Console& c) { c.ClearViewPort(); }, [](Eager& e) { e.fb.FillRect(e.view, 0); }};
}
// The eager screen is up to date after every step and has nothing to do here.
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
      // Checked after each step, so a picture is compared with the eager screen of the same
      // moment; clearing it keeps a later step from being compared with an old picture.
      if (!backend.last.empty()) {
        const std::vector<uint8_t> want(eager.fb.data(), eager.fb.data() + 640 * 480);
        EXPECT_EQ(backend.last, want) << c.name << ": what the backend was shown";
        backend.last.clear();
      }
    }
    // Covers the cases that never present: text still pending must show up in this frame too.
    const Frame frame = con.frame();
    EXPECT_TRUE(std::equal(frame.pixels.begin(), frame.pixels.end(), eager.fb.data())) << c.name;
  }
}

}  // namespace
}  // namespace quavis
