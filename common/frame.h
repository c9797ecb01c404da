#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quavis {

// The screen as the console hands it to a backend: the finished picture, the
// text grid behind it and the cursor. Its views are valid while the call
// that received it runs; a backend that keeps a frame copies it (Snapshot).
struct Frame {
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kColumns = 80;
  static constexpr int kRows = 30;

  std::span<const uint8_t> pixels;        // kWidth x kHeight colour numbers 0-15, row by row
  std::span<const char> cells;            // kRows x kColumns characters, row by row
  std::span<const uint8_t> cell_colours;  // the colour each cell was printed in
  int cursor_row = 1;                     // 1-based
  int cursor_column = 1;                  // 1-based; kColumns + 1 after a full row

  uint8_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * kWidth + x]; }
  char Cell(int row, int column) const { return cells[Index(row, column)]; }
  int CellColour(int row, int column) const { return cell_colours[Index(row, column)]; }
  // The 80 characters of a row, 1-based.
  std::string_view Row(int row) const {
    return std::string_view(cells.data() + Index(row, 1), kColumns);
  }

 private:
  static size_t Index(int row, int column) {
    return static_cast<size_t>(row - 1) * kColumns + static_cast<size_t>(column - 1);
  }
};

// A frame kept past the call that showed it.
class Snapshot {
 public:
  Snapshot() : Snapshot(Frame{}) {}
  explicit Snapshot(const Frame& frame)
      : pixels_(frame.pixels.begin(), frame.pixels.end()),
        cells_(frame.cells.begin(), frame.cells.end()),
        cell_colours_(frame.cell_colours.begin(), frame.cell_colours.end()),
        cursor_row_(frame.cursor_row),
        cursor_column_(frame.cursor_column) {
    pixels_.resize(static_cast<size_t>(Frame::kWidth) * Frame::kHeight);
    cells_.resize(static_cast<size_t>(Frame::kRows) * Frame::kColumns, ' ');
    cell_colours_.resize(cells_.size());
  }
  Frame frame() const { return {pixels_, cells_, cell_colours_, cursor_row_, cursor_column_}; }

 private:
  std::vector<uint8_t> pixels_;
  std::vector<char> cells_;
  std::vector<uint8_t> cell_colours_;
  int cursor_row_, cursor_column_;
};

}  // namespace quavis
