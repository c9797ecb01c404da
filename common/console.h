#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "common/backend.h"
#include "common/frame.h"
#include "common/geometry.h"
#include "common/host.h"
#include "common/program_end.h"
#include "common/raster.h"

namespace quavis {

// The cells of one text row, written at once: a column (0-based) whose bit
// is set in `written` gets its character and colour.
struct RowCells {
  std::array<char, Frame::kColumns> chars{};
  std::array<uint8_t, Frame::kColumns> colours{};
  std::array<uint64_t, 2> written{};
  // Text at a 1-based column; it must end by the last column.
  void Put(int column, std::string_view text, int colour);
};

// World point to pixel for a view port and, if set, a world window; a value
// so that other threads can map points the way the console does.
struct PixelMap {
  ViewPort view;
  float x1, y1, x2, y2;  // the world window, x1 < x2, y1 < y2
  bool has_window;
  PixelPoint operator()(Point p) const;
  bool operator==(const PixelMap&) const = default;
};

// The screen and input services: a 640x480 16-colour framebuffer, the 80x30
// text grid over it, the text cursor, view port and world window, drawing,
// keyboard reads, pauses, beeps and starting the other program. Everything
// works on memory; the backend is called only to wait, show and sound.
class Console {
 public:
  static constexpr int kWidth = Frame::kWidth;
  static constexpr int kHeight = Frame::kHeight;
  static constexpr int kColumns = Frame::kColumns;
  static constexpr int kRows = Frame::kRows;
  static constexpr int kCellWidth = 8;
  static constexpr int kCellHeight = 16;

  // The host gives the installation directory and starts the other program.
  Console(Backend& backend, Host& host);

  // --- screen ---
  void ClearScreen();
  void ClearViewPort();
  void SetTextColour(int colour) { text_colour_ = colour & 15; }
  int TextColour() const { return text_colour_; }
  void LocateCursor(int row, int column);
  void LocateCursor(int column);
  int CursorColumn() const { return cursor_col_; }
  int CursorRow() const { return cursor_row_; }
  void PrintText(std::string_view text, bool newline);
  void PrintNumber(float value);
  // The written cells of a row, as printing each run of them would set
  // them; the cursor does not move.
  void WriteRow(int row, const RowCells& cells);

  // Text a caller holds back for one row: its Write puts it on the screen
  // (WriteRow), and the console calls it before anything sees or changes
  // the text or that row's pixels, then forgets it.
  class DeferredRow {
   public:
    virtual void Write() = 0;

   protected:
    ~DeferredRow() = default;
  };
  // Holds back `text` for `row`; what was held back before is written first.
  void Defer(int row, DeferredRow* text);
  // Off, callers print at once what they would hold back (tests compare both).
  void set_hold_back_text(bool on) { hold_back_text_ = on; }
  bool holds_back_text() const { return hold_back_text_; }
  // Writes what is held back now.
  void WriteDeferred() const;
  // Blanks the cursor's row from column 1 up to the cursor; right after a
  // typed reply that wrapped, the rows it began on go too.
  void EraseToCursor();
  // A graphics screen never scrolls its picture: a new line past the last
  // row goes to `row` instead. 0, the text screen's way, scrolls.
  void WrapPastLastRowTo(int row) { wrap_row_ = row; }

  // border < 0: no border.
  void SetViewPort(int x1, int y1, int x2, int y2, int border = -1);
  // False (and nothing changed) when the corners share an x or a y.
  bool SetWorldWindow(float x1, float y1, float x2, float y2);

  // A whole picture over the screen, the text grid kept (test fixtures).
  void DrawPicture(const Framebuffer& picture);
  void DrawLine(Point p, Point q, int colour);
  void DrawBox(Point p, Point q, int colour);
  void PlotPoint(Point p, int colour);
  // border < 0: the paint colour.
  void FloodFill(Point p, int paint, int border = -1);

  enum class CircleResult { kDrawn, kNegativeRadius, kOverflow };
  // Radius in world x units; pixel radius equal on both axes.
  CircleResult DrawCircle(Point p, float radius, int colour);
  // The pixel radius DrawCircle gives a radius, or nothing where it draws
  // nothing; with ToPixel, many circles of a few radii draw with one
  // conversion each (DrawCircleAt).
  std::optional<long> CirclePixels(float radius) const;
  void DrawCircleAt(PixelPoint centre, long pixels, int colour);

  // --- input ---
  std::string ReadKeys(int n);
  // Prints prompt and "? ", reads a number; "Redo from start" until it is one.
  float InputNumber(std::string_view prompt);
  // An edited line with echo up to Enter; the cursor stays on the row.
  std::string InputLine();
  // Waits seconds, or until a key goes down; 0 waits for a key alone.
  // A typed character stays unread. True when a key ended the wait.
  bool Pause(double seconds);
  // Keys come from a script, not a person (a headless run).
  bool scripted() const { return backend_.Scripted(); }
  void Beep();
  // Passes an error message the screen shows to the backend (a headless run
  // writes it to stderr).
  void TellError(std::string_view line) { backend_.ErrorMessage(line); }

  // --- programs ---
  // Replaces this program with the one a C:\QUAVIS\ name stands for.
  // Returns false with a message in error when it cannot be started.
  bool RunProgram(std::string_view dos_path, std::string* error);
  [[noreturn]] void EndProgram(int status = 0);
  // The installation directory that stands for C:\QUAVIS\.
  const std::filesystem::path& home() const { return host_.Home(); }

  // Lets the backend show progress during long drawing without waits, at
  // most about 60 times a second.
  void Tick();
  // Shows the screen now.
  void Present();
  // How far a long run of drawing has got, 0 to 1, for a backend to show.
  void ReportProgress(double done) { backend_.Progress(done); }

  // --- inspection (backends, dumps, tests) ---
  // The screen as a backend is shown it.
  Frame frame() const;
  // The finished picture, for backends, dumps and tests.
  const Framebuffer& picture() const { return Pixels(); }
  char CellChar(int row, int column) const;
  int CellColour(int row, int column) const;
  // The text of one row, 80 characters.
  std::string RowText(int row) const;
  int beeps() const { return beeps_; }

  // World point to pixel in the current window and view port.
  PixelPoint ToPixel(Point p) const { return pixel_map()(p); }
  PixelMap pixel_map() const {
    return {view_, window_.x1, window_.y1, window_.x2, window_.y2, has_window_};
  }
  const ViewPort& view_port() const { return view_; }
  struct Window {
    float x1, y1, x2, y2;  // x1 < x2, y1 < y2
  };
  const Window& world_window() const { return window_; }

 private:
  void PutChar(char ch);
  // Writes text from the cursor on, wrapping at the end of a row.
  void PutText(std::string_view text);
  // Text reaches the framebuffer when it is seen: printing marks cells
  // pending (0-based row and column), and their glyphs are drawn when the
  // pixels under them are read or drawn over.
  void MarkPending(int row, int column, size_t n);
  void DrawGlyph(int row, int column) const;
  void DrawPendingText(const ViewPort& area) const;
  // The rows an area covers, a bit a row.
  static uint32_t RowsOf(const ViewPort& area) {
    const int r0 = area.y1 / kCellHeight, r1 = area.y2 / kCellHeight;
    return (r1 >= 31 ? ~uint32_t{0} : (uint32_t{2} << r1) - 1) & ~((uint32_t{1} << r0) - 1);
  }
  // Every read and write of the framebuffer goes through these: the pixels
  // of an area about to be drawn over, of the whole screen, and the
  // finished picture.
  Framebuffer& Pixels(const ViewPort& area);
  Framebuffer& Pixels() { return Pixels(kScreen); }
  const Framebuffer& Pixels() const;
  void NewLine();
  void ScrollText();
  std::string ReadEditedLine();
  // The next typed character, from what is queued or from the backend.
  KeyEvent WaitKey();
  // Type-ahead: keys typed while the program pauses or draws wait here, at
  // most kTypeAhead, as in a PC's keyboard buffer; the first key over beeps
  // and every key over is dropped. A read takes keys straight from the
  // backend, so a fast typist or a paste is not cut.
  void Queue(char c);
  // Moves what a person has typed meanwhile into the type-ahead.
  void TakeTypedKeys();
  // Queues a key that arrived during a pause or drawing; ends the program
  // when the input has ended. False for what is not a key: a tap beside
  // every label, the end of a wait.
  bool Keep(const InputEvent& event);
  // The keys of the label at a pixel of the screen (Enter after them in an
  // edited line, where a label is the whole reply); empty where there is none.
  std::string LabelKeys(int x, int y) const;
  [[noreturn]] void EndOfInput(int status);

  Backend& backend_;
  Host& host_;
  static constexpr ViewPort kScreen{0, 0, kWidth - 1, kHeight - 1};
  // Mutable: reading the picture draws the text still pending.
  mutable Framebuffer fb_;
  mutable std::array<std::array<uint64_t, 2>, kRows> pending_{};  // a bit a column
  mutable uint32_t pending_rows_ = 0;                             // a bit a row
  mutable DeferredRow* deferred_ = nullptr;
  int deferred_row_ = 0;
  bool hold_back_text_ = true;
  std::array<char, kRows * kColumns> cells_{};
  std::array<uint8_t, kRows * kColumns> cell_colours_{};
  int text_colour_ = 7;
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  ViewPort view_{0, 0, kWidth - 1, kHeight - 1};
  Window window_{0, 0, kWidth - 1, kHeight - 1};
  bool has_window_ = false;
  int wrap_row_ = 0;
  // The row the last edited line began on and the cursor just after its
  // echo (row 0: the cursor has moved on since).
  int line_row_ = 0;
  int line_end_row_ = 0, line_end_col_ = 0;
  bool reading_line_ = false;
  static constexpr size_t kTypeAhead = 15;
  std::deque<char> typed_;
  bool overflow_beeped_ = false;
  int beeps_ = 0;
  double last_present_ = -1;
  static constexpr unsigned kTicksPerLook = 8;
  unsigned ticks_ = 0;
};

// Draws each segment of a table in order, from its start to its end.
void DrawSegments(Console& console, SegmentTable table, int colour);
void DrawSegments(Console& console, ColouredSegmentTable table);
void DrawTable(Console& console, const NamedTable& table);
void DrawTable(Console& console, const NamedColouredTable& table);

}  // namespace quavis
