/*
 * Keeps a grid of text cells and a framebuffer of colour indices in step, and turns backend input
 * into keys for the programs. Text enters the cells at once, but its glyphs are drawn late:
 * pending bits mark them, and Pixels draws those in an area before that area is used. A row given
 * to Defer comes later still and reaches the cells only through WriteDeferred, which is why
 * methods that touch cells call that first. Waiting presents the screen, and keys that arrive
 * early queue in typed_ for WaitKey. The end of a program, or its replacement, leaves as an
 * exception.
 */
#include "common/console.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/font.h"
#include "common/numform.h"
#include "common/screen_labels.h"

namespace quavis {

namespace {

// Byte gx of entry b is 0xFF where glyph row b sets pixel gx.
constexpr std::array<uint64_t, 256> kGlyphRowMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (unsigned b = 0; b < 256; ++b) {
    std::array<uint8_t, 8> bytes{};
    for (int gx = 0; gx < 8; ++gx) bytes[gx] = (b & (0x80u >> gx)) ? 0xFF : 0;
    // bit_cast keeps the array's memory order, so storing a mask with memcpy puts pixel 0 leftmost
    // whatever the byte order of the machine. Row 0x81 gives 0xFF in the first and last bytes and
    // 0 between.
    masks[b] = std::bit_cast<uint64_t>(bytes);
  }
  return masks;
}();

}  // namespace

// Columns count from 1, and the text must fit in the row, since nothing is wrapped or cut here.
// Text at column 70 starts at index 69, which is bit 5 of written[1].
void RowCells::Put(int column, std::string_view text, int colour) {
  const size_t at = static_cast<size_t>(column - 1);
  std::memcpy(chars.data() + at, text.data(), text.size());
  std::memset(colours.data() + at, colour & 15, text.size());
  for (size_t c = at; c < at + text.size(); ++c) written[c / 64] |= uint64_t{1} << (c % 64);
}

Console::Console(Backend& backend, Host& host) : backend_(backend), host_(host) {
  cells_.fill(' ');
  cell_colours_.fill(0);
}

void Console::ClearScreen() {
  // The deferred row is written before the wipe; left waiting, it would reappear on the cleared
  // screen. The pending marks go for the same reason.
  WriteDeferred();
  pending_.fill({});
  pending_rows_ = 0;
  Pixels().Clear();
  cells_.fill(' ');
  cell_colours_.fill(0);
  cursor_row_ = 1;
  cursor_col_ = 1;
  line_end_row_ = 0;
}

void Console::ClearViewPort() {
  WriteDeferred();
  // Pixels settles the pending glyphs in the view before the fill, so none of them can turn up on
  // the cleared area later.
  Pixels(view_).FillRect(view_, 0);
  // A cell whose centre was cleared no longer shows its character.
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      if (view_.Contains(c * kCellWidth + kCellWidth / 2, r * kCellHeight + kCellHeight / 2)) {
        cells_[static_cast<size_t>(r) * kColumns + c] = ' ';
      }
    }
  }
}

// Moving the cursor forgets the end of the last line read. Row 0 matches no cursor row, so
// EraseToCursor then clears only on the cursor's own row.
void Console::LocateCursor(int row, int column) {
  line_end_row_ = 0;
  cursor_row_ = std::clamp(row, 1, kRows);
  cursor_col_ = std::clamp(column, 1, kColumns);
}

void Console::LocateCursor(int column) {
  line_end_row_ = 0;
  cursor_col_ = std::clamp(column, 1, kColumns);
}

void Console::PutChar(char ch) { PutText(std::string_view(&ch, 1)); }

void Console::PutText(std::string_view text) {
  WriteDeferred();
  line_end_row_ = 0;
  while (!text.empty()) {
    // Wrapping waits for the next character: a full row leaves the cursor at column 81, and
    // nothing scrolls until more text comes. From column 71, 100 characters go out as 10, 80 and
    // 10.
    if (cursor_col_ > kColumns) NewLine();
    const size_t n = std::min(text.size(), static_cast<size_t>(kColumns - cursor_col_ + 1));
    const size_t cell = static_cast<size_t>(cursor_row_ - 1) * kColumns + (cursor_col_ - 1);
    std::memcpy(&cells_[cell], text.data(), n);
    std::memset(&cell_colours_[cell], text_colour_, n);
    MarkPending(cursor_row_ - 1, cursor_col_ - 1, n);
    cursor_col_ += static_cast<int>(n);
    text.remove_prefix(n);
  }
}

void Console::MarkPending(int row, int column, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const int c = column + static_cast<int>(i);
    pending_[row][c / 64] |= uint64_t{1} << (c % 64);
  }
  // The row's summary bit must be set whenever one of its cells is pending, because the drawing
  // code skips rows without it.
  pending_rows_ |= uint32_t{1} << row;
}

void Console::DrawGlyph(int row, int column) const {
  const size_t cell = static_cast<size_t>(row) * kColumns + column;
  const unsigned char* glyph = kFont8x16[static_cast<unsigned char>(cells_[cell])];
  // The multiplication copies the colour into all eight bytes: colour 7 becomes 0x07 eight times.
  // The mask then leaves 7 on the glyph's pixels and 0 elsewhere, so a glyph overwrites its whole
  // cell, graphics included. Pending text must therefore be drawn before any graphics on the same
  // cells.
  const uint64_t paint = 0x0101010101010101ull * cell_colours_[cell];
  uint8_t* px = fb_.data() + static_cast<size_t>(row) * kCellHeight * kWidth +
                static_cast<size_t>(column) * kCellWidth;
  // One 8-byte store per glyph row.
  for (int gy = 0; gy < kCellHeight; ++gy, px += kWidth) {
    const uint64_t bits = kGlyphRowMasks[glyph[gy]] & paint;
    std::memcpy(px, &bits, sizeof bits);
  }
}

// The area is in pixels and must lie on the screen. Every cell it touches is drawn whole: x from
// 100 to 200 covers cell columns 12 to 25, counted from 0. Cells outside stay pending.
void Console::DrawPendingText(const ViewPort& area) const {
  if ((pending_rows_ & RowsOf(area)) == 0) return;
  const int r0 = area.y1 / kCellHeight, r1 = area.y2 / kCellHeight;
  const int c0 = area.x1 / kCellWidth, c1 = area.x2 / kCellWidth;
  for (int r = r0; r <= r1; ++r) {
    if (!(pending_rows_ & (uint32_t{1} << r))) continue;
    for (int c = c0; c <= c1; ++c) {
      uint64_t& word = pending_[r][c / 64];
      const uint64_t bit = uint64_t{1} << (c % 64);
      if (!(word & bit)) continue;
      word &= ~bit;
      DrawGlyph(r, c);
    }
    // Only part of the row may have been drawn, so its summary bit goes only once both words are
    // empty.
    if ((pending_[r][0] | pending_[r][1]) == 0) pending_rows_ &= ~(uint32_t{1} << r);
  }
}

// The caller may draw only inside the area it names, since glyphs pending elsewhere would later
// cover its work. A deferred row 2 fills pixel rows 16 to 31, so an area starting at 33 leaves it
// waiting. The deferred row is written first because its text may itself become pending glyphs.
Framebuffer& Console::Pixels(const ViewPort& area) {
  if (deferred_ && area.y1 < deferred_row_ * kCellHeight &&
      area.y2 >= (deferred_row_ - 1) * kCellHeight) {
    WriteDeferred();
  }
  if (pending_rows_ & RowsOf(area)) DrawPendingText(area);
  return fb_;
}

// A reader may look at any pixel, so the whole screen is settled here, even though the method is
// const.
const Framebuffer& Console::Pixels() const {
  WriteDeferred();
  DrawPendingText({0, 0, kWidth - 1, kHeight - 1});
  return fb_;
}

void Console::ScrollText() {
  WriteDeferred();
  const size_t row_bytes = static_cast<size_t>(kWidth) * kCellHeight;
  // Glyphs not yet drawn move up with their cells.
  uint8_t* px = fb_.data();
  std::memmove(px, px + row_bytes, row_bytes * (kRows - 1));
  std::memmove(pending_.data(), pending_.data() + 1, sizeof pending_[0] * (kRows - 1));
  pending_.back() = {};
  // Bit r stands for row r, so one shift to the right moves every mark up a row and drops the top
  // one.
  pending_rows_ >>= 1;
  std::memset(px + row_bytes * (kRows - 1), 0, row_bytes);
  std::memmove(cells_.data(), cells_.data() + kColumns,
               static_cast<size_t>(kColumns) * (kRows - 1));
  std::memmove(cell_colours_.data(), cell_colours_.data() + kColumns,
               static_cast<size_t>(kColumns) * (kRows - 1));
  std::fill(cells_.end() - kColumns, cells_.end(), ' ');
  std::fill(cell_colours_.end() - kColumns, cell_colours_.end(), 0);
  // The first row of the line being read moves up with the text, so that EraseToCursor still finds
  // it. It stops at 1 once that row has left the screen.
  if (line_row_ > 1) --line_row_;
}

void Console::NewLine() {
  line_end_row_ = 0;
  cursor_col_ = 1;
  if (cursor_row_ < kRows) {
    // On the last row, a wrap row above 0 sends the cursor back there instead of scrolling the
    // screen.
    ++cursor_row_;
  } else if (wrap_row_ > 0) {
    cursor_row_ = wrap_row_;
  } else {
    ScrollText();
  }
}

void Console::PrintText(std::string_view text, bool newline) {
  PutText(text);
  if (newline) NewLine();
}

void Console::PrintNumber(float value) {
  char form[kNumberFormMax];
  PrintText(std::string_view(form, FormatNumber(value, form)), true);
}

// Takes over only the columns marked as written and leaves the other cells and the cursor alone.
// Clearing the lowest set bit each time visits just those columns.
void Console::WriteRow(int row, const RowCells& cells) {
  WriteDeferred();
  const size_t first = static_cast<size_t>(row - 1) * kColumns;
  for (size_t w = 0; w < 2; ++w) {
    for (uint64_t bits = cells.written[w]; bits != 0; bits &= bits - 1) {
      const size_t c = w * 64 + static_cast<size_t>(std::countr_zero(bits));
      cells_[first + c] = cells.chars[c];
      cell_colours_[first + c] = cells.colours[c];
    }
    pending_[row - 1][w] |= cells.written[w];
  }
  if (cells.written[0] | cells.written[1]) pending_rows_ |= uint32_t{1} << (row - 1);
}

// Only one row can wait, so an earlier one is written first. The console keeps just the pointer:
// the object must live until it is written.
void Console::Defer(int row, DeferredRow* text) {
  WriteDeferred();
  deferred_ = text;
  deferred_row_ = row;
}

void Console::WriteDeferred() const {
  // The pointer is cleared before Write runs, so a Write that calls back into the console finds
  // nothing deferred and does not start itself again.
  if (DeferredRow* text = std::exchange(deferred_, nullptr)) text->Write();
}

void Console::EraseToCursor() {
  // Column 81 stands just past a full row: all 80 cells go.
  const int row = cursor_row_, c = cursor_col_;
  // The cursor still stands where the last line read ended, so the rows that line wrapped over go
  // too. With a line begun on row 5 and the cursor at row 6, column 11, all of row 5 and ten cells
  // of row 6 are blanked. Row and column are copied beforehand because printing changes both the
  // cursor and the remembered end.
  if (row == line_end_row_ && c == line_end_col_) {
    for (int r = line_row_; r < row; ++r) {
      cursor_row_ = r;
      cursor_col_ = 1;
      PrintText(std::string(kColumns, ' '), false);
    }
  }
  cursor_row_ = row;
  cursor_col_ = 1;
  PrintText(std::string(static_cast<size_t>(c - 1), ' '), false);
}

// Corners may come in either order and are clamped to the screen. A border colour of 0 or more
// draws a frame one pixel outside the view, so the screen is its clip; a negative one draws none.
void Console::SetViewPort(int x1, int y1, int x2, int y2, int border) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  view_ = {std::clamp(x1, 0, kWidth - 1), std::clamp(y1, 0, kHeight - 1),
           std::clamp(x2, 0, kWidth - 1), std::clamp(y2, 0, kHeight - 1)};
  if (border >= 0) {
    const ViewPort screen{0, 0, kWidth - 1, kHeight - 1};
    const ViewPort box{std::clamp(x1 - 1, 0, kWidth - 1), std::clamp(y1 - 1, 0, kHeight - 1),
                       std::clamp(x2 + 1, 0, kWidth - 1), std::clamp(y2 + 1, 0, kHeight - 1)};
    Pixels(box).Box(screen, x1 - 1, y1 - 1, x2 + 1, y2 + 1, border & 15);
  }
}

bool Console::SetWorldWindow(float x1, float y1, float x2, float y2) {
  // An edge pair of equal values would make the mapping divide by zero, so it is refused and the
  // old window stays in force.
  if (x1 == x2 || y1 == y2) return false;
  window_ = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  has_window_ = true;
  return true;
}

// World y grows upwards and pixel y downwards, hence the subtraction from the bottom edge. With
// view port 1, 33, 638, 478 and window -125 to -113 by 32 to 42.5, the point (-119, 37) maps to
// 319.5 and 266.1, which round to pixel (320, 266). Without a window, coordinates are pixel
// offsets from the view's top left corner.
PixelPoint PixelMap::operator()(Point p) const {
  double x, y;
  if (has_window) {
    x = view.x1 +
        (static_cast<double>(p.x) - x1) * (view.x2 - view.x1) / (static_cast<double>(x2) - x1);
    y = view.y2 -
        (static_cast<double>(p.y) - y1) * (view.y2 - view.y1) / (static_cast<double>(y2) - y1);
  } else {
    x = view.x1 + static_cast<double>(p.x);
    y = view.y1 + static_cast<double>(p.y);
  }
  // Far points are held to a range that fits an int, so the conversion after rounding cannot
  // overflow.
  constexpr double kLimit = 1e9;
  return {static_cast<int>(std::lround(std::clamp(x, -kLimit, kLimit))),
          static_cast<int>(std::lround(std::clamp(y, -kLimit, kLimit)))};
}

void Console::DrawLine(Point p, Point q, int colour) {
  double ax, ay, bx, by;
  if (has_window_) {
    const double sx = (view_.x2 - view_.x1) / (static_cast<double>(window_.x2) - window_.x1);
    const double sy = (view_.y2 - view_.y1) / (static_cast<double>(window_.y2) - window_.y1);
    ax = view_.x1 + (p.x - static_cast<double>(window_.x1)) * sx;
    bx = view_.x1 + (q.x - static_cast<double>(window_.x1)) * sx;
    ay = view_.y2 - (p.y - static_cast<double>(window_.y1)) * sy;
    by = view_.y2 - (q.y - static_cast<double>(window_.y1)) * sy;
  } else {
    ax = view_.x1 + static_cast<double>(p.x);
    ay = view_.y1 + static_cast<double>(p.y);
    bx = view_.x1 + static_cast<double>(q.x);
    by = view_.y1 + static_cast<double>(q.y);
  }
  // The ends go on as doubles, not rounded to pixels as points and circle centres are.
  Pixels(view_).Line(view_, ax, ay, bx, by, colour & 15);
}

void Console::DrawBox(Point p, Point q, int colour) {
  DrawLine(p, {q.x, p.y}, colour);
  DrawLine({q.x, p.y}, q, colour);
  DrawLine(q, {p.x, q.y}, colour);
  DrawLine({p.x, q.y}, p, colour);
}

void Console::PlotPoint(Point p, int colour) {
  const PixelPoint px = ToPixel(p);
  Pixels(view_).SetClipped(view_, px.x, px.y, colour & 15);
}

void Console::FloodFill(Point p, int paint, int border) {
  if (border < 0) border = paint;
  const PixelPoint px = ToPixel(p);
  Pixels(view_).Fill(view_, px.x, px.y, paint & 15, border & 15);
}

Console::CircleResult Console::DrawCircle(Point p, float radius, int colour) {
  // CirclePixels returns nothing for a negative radius as well as for one too large, so the sign
  // is tested first to tell the two results apart.
  if (radius < 0) return CircleResult::kNegativeRadius;
  const std::optional<long> pixels = CirclePixels(radius);
  if (!pixels) return CircleResult::kOverflow;
  DrawCircleAt(ToPixel(p), *pixels, colour);
  return CircleResult::kDrawn;
}

std::optional<long> Console::CirclePixels(float radius) const {
  if (radius < 0) return std::nullopt;
  double scale = 1;
  // Only the horizontal scale counts, so the radius is in units of world x. In a window 12 units
  // wide over 637 pixels, 0.05 becomes 2.65 and rounds to 3.
  if (has_window_) scale = (view_.x2 - view_.x1) / (static_cast<double>(window_.x2) - window_.x1);
  const double pixels = std::round(static_cast<double>(radius) * scale);
  if (pixels > 32767) return std::nullopt;
  return static_cast<long>(pixels);
}

void Console::DrawCircleAt(PixelPoint centre, long pixels, int colour) {
  Pixels(view_).CircleAt(view_, static_cast<long>(centre.x), static_cast<long>(centre.y), pixels,
                         colour & 15);
}

// When the queue is full the character is dropped. The beep sounds once, and again only after
// WaitKey has taken a queued key.
void Console::Queue(char c) {
  if (typed_.size() < kTypeAhead) {
    typed_.push_back(c);
  } else if (!overflow_beeped_) {
    overflow_beeped_ = true;
    Beep();
  }
}

void Console::TakeTypedKeys() {
  // A script holds its keys for the reads that come; only a person types ahead.
  if (backend_.Scripted()) return;
  for (InputEvent ev = backend_.NextKey(0); ev.kind != InputEvent::Kind::kTimeout;
       ev = backend_.NextKey(0)) {
    Keep(ev);
  }
}

// Queued keys come first and need no Present. Otherwise each wait shows the screen first, and lone
// modifiers and taps off any label are passed over.
KeyEvent Console::WaitKey() {
  if (!typed_.empty()) {
    const char c = typed_.front();
    typed_.pop_front();
    overflow_beeped_ = false;
    return {c, false};
  }
  for (;;) {
    Present();
    const InputEvent ev = backend_.NextKey(-1);
    if (ev.kind == InputEvent::Kind::kEnd) EndOfInput(ev.status);
    if (ev.kind == InputEvent::Kind::kKey && !ev.key.modifier_only) return ev.key;
    if (ev.kind == InputEvent::Kind::kPoint) {
      const std::string keys = LabelKeys(ev.x, ev.y);
      if (keys.empty()) continue;
      // The queue is empty here, so the rest of a label's keys are read next and in order: "ALL"
      // returns A and queues L and L.
      for (size_t i = 1; i < keys.size(); ++i) Queue(keys[i]);
      return {keys[0], false};
    }
  }
}

// Tells whether the event ends a pause. A lone modifier or a key without a character does, yet
// queues nothing; a tap does only on a label.
bool Console::Keep(const InputEvent& ev) {
  switch (ev.kind) {
    case InputEvent::Kind::kEnd:
      // This call throws, so control never runs on into the next case.
      EndOfInput(ev.status);
    case InputEvent::Kind::kKey:
      if (!ev.key.modifier_only && ev.key.ch != 0) Queue(ev.key.ch);
      return true;
    case InputEvent::Kind::kPoint: {
      const std::string keys = LabelKeys(ev.x, ev.y);
      for (const char c : keys) Queue(c);
      return !keys.empty();
    }
    case InputEvent::Kind::kTimeout:
      break;
  }
  return false;
}

std::string Console::LabelKeys(int x, int y) const {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return {};
  // Cells count from 1: pixel (100, 40) is row 3, column 13. While a line is being read, a
  // carriage return is added so that one tap also completes the reply.
  std::string keys = LabelAt(RowText(y / kCellHeight + 1), x / kCellWidth + 1);
  if (!keys.empty() && reading_line_) keys += '\r';
  return keys;
}

void Console::EndOfInput(int status) { throw ProgramEnd{status}; }

std::string Console::ReadKeys(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += WaitKey().ch;
  return keys;
}

std::string Console::ReadEditedLine() {
  std::string line;
  line_row_ = cursor_row_;
  for (;;) {
    reading_line_ = true;
    const char c = WaitKey().ch;
    reading_line_ = false;
    if (c == '\r' || c == '\n') {
      // Enter leaves the cursor where it is. The remembered position lets EraseToCursor remove the
      // whole line, as long as nothing is printed and the cursor is not moved in between.
      line_end_row_ = cursor_row_;
      line_end_col_ = cursor_col_;
      return line;
    }
    if (c == '\b' || c == 127) {
      if (!line.empty()) {
        line.pop_back();
        if (cursor_col_ == 1 && cursor_row_ > 1) {
          // The line wrapped: its last character is at the end of the row above.
          --cursor_row_;
          // One past the last column, so that the step back below lands on column 80.
          cursor_col_ = kColumns + 1;
        }
        cursor_col_ = std::max(1, cursor_col_ - 1);
        PutChar(' ');
        // Printing the blank moved the cursor forward again, so it steps back a second time.
        cursor_col_ = std::max(1, cursor_col_ - 1);
      }
    } else if (static_cast<unsigned char>(c) >= 32 && line.size() < 255) {
      // At 255 characters further ones are ignored, though Enter and backspace still work. The
      // unsigned comparison lets codes from 128 up count as printable.
      line += c;
      PutChar(c);
    }
  }
}

std::string Console::InputLine() { return ReadEditedLine(); }

float Console::InputNumber(std::string_view prompt) {
  for (;;) {
    PrintText(prompt, false);
    PrintText("? ", false);
    const std::string reply = ReadEditedLine();
    NewLine();
    if (const auto value = ParseNumberReply(reply)) return *value;
    PrintText("Redo from start", true);
  }
}

// True means that input ended the pause, false that the time ran out. Zero or less waits without
// limit. Keys already queued do not cut it short.
bool Console::Pause(double seconds) {
  Present();
  if (seconds <= 0) {
    while (!Keep(backend_.NextKey(-1))) {
    }
    TakeTypedKeys();
    return true;
  }
  const double deadline = backend_.Now() + seconds;
  for (;;) {
    // The time left is worked out afresh from a fixed deadline, so ignored input cannot stretch
    // the pause: after a stray tap 2 seconds into 5, the next wait is 3.
    const double left = deadline - backend_.Now();
    if (left <= 0) return false;
    if (Keep(backend_.NextKey(left))) {
      TakeTypedKeys();
      return true;
    }
  }
}

void Console::Beep() {
  ++beeps_;
  backend_.Tone();
}

// Returns only when the program is not found, with the reason left to the host. Otherwise the last
// screen is shown and the exception carries the program's name out, so code after a successful
// call never runs.
bool Console::RunProgram(std::string_view dos_path, std::string* error) {
  std::optional<std::string> program = host_.Find(dos_path, error);
  if (!program) return false;
  Present();
  throw ProgramReplace{std::move(*program)};
}

void Console::EndProgram(int status) {
  Present();
  throw ProgramEnd{status};
}

void Console::DrawPicture(const Framebuffer& picture) { Pixels() = picture; }

Frame Console::frame() const {
  // The pixels are borrowed from the console, not copied, so a frame is for immediate use and
  // later drawing shows through it.
  return {std::span<const uint8_t>(picture().data(), static_cast<size_t>(kWidth) * kHeight), cells_,
          cell_colours_, cursor_row_, cursor_col_};
}

void Console::Present() {
  backend_.Present(frame());
  // The time is taken after the backend returns, so a slow display does not use up the interval
  // that Tick measures.
  last_present_ = backend_.Now();
}

void Console::Tick() {
  // Playback ticks once an event, and eight events draw in a few
  // microseconds: looking at the clock every eighth tick keeps the display
  // rate and spares the window's clock most of its calls.
  if (++ticks_ % kTicksPerLook != 0) return;
  const double now = backend_.Now();
  if (now - last_present_ < 1.0 / 60) return;
  Present();
  // Live input is looked at only after a Present here, at most 60 times a second. If it has ended,
  // this throws out of the middle of the caller's drawing.
  TakeTypedKeys();
}

char Console::CellChar(int row, int column) const {
  WriteDeferred();
  return cells_[static_cast<size_t>(row - 1) * kColumns + (column - 1)];
}

int Console::CellColour(int row, int column) const {
  WriteDeferred();
  return cell_colours_[static_cast<size_t>(row - 1) * kColumns + (column - 1)];
}

std::string Console::RowText(int row) const {
  WriteDeferred();
  return std::string(cells_.begin() + (row - 1) * kColumns, cells_.begin() + row * kColumns);
}

// Each segment goes through DrawLine, so a table follows the view port and window in force at the
// time of the call.
void DrawSegments(Console& console, SegmentTable table, int colour) {
  for (const Segment& s : table) console.DrawLine({s.x1, s.y1}, {s.x2, s.y2}, colour);
}

void DrawSegments(Console& console, ColouredSegmentTable table) {
  for (const ColouredSegment& s : table) console.DrawLine({s.x1, s.y1}, {s.x2, s.y2}, s.colour);
}

void DrawTable(Console& console, const NamedTable& table) {
  DrawSegments(console, table.segments, table.colour);
}

void DrawTable(Console& console, const NamedColouredTable& table) {
  DrawSegments(console, table.segments);
}

}  // namespace quavis
