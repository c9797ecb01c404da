#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "common/console.h"

namespace quavis {

// The labelled graticule of the current view. Each operation draws the views
// its module holds and ignores every other code; no code is held twice, so
// calling all four in turn draws one grid at most.
void Grid1A(Console& console, const std::string& code);
void Grid1B(Console& console, const std::string& code);
void Grid1C(Console& console, const std::string& code);
void Grid1D(Console& console, const std::string& code);

namespace grid {

inline constexpr int kLineColour = kBrown;
inline constexpr int kLabelColour = kYellow;

// Lines from first to last at a step, in degrees.
struct Lines {
  double first, last, step;
  int Count() const;
  double At(int index) const;
};

inline constexpr int8_t kNo = -1;  // a line without a label

// Where one edge's labels go: `at` is the row of the meridian labels or the
// column of the parallel labels, and `cells` holds for each line in order
// (west to east, south to north) the other coordinate of its label, or kNo.
// Entries past the last line are 0; `at` is 0 for a view without them.
struct Labels {
  int at = 0;
  std::array<int8_t, 16> cells = {};
};

// One stretch of a grid line, from `from` to `to` along it (latitudes for a
// meridian, longitudes for a parallel).
struct Piece {
  enum Axis : uint8_t { kMeridian, kParallel };
  Axis axis;
  float at;  // the line's longitude or latitude
  float from, to;
  int colour;
};

// A label given by its text.
struct Text {
  int row, column;
  const char* text;
};

// The world rectangle the lines span: meridians run from y1 (north) down to
// y2, parallels from x1 (west) to x2.
struct Span {
  float x1, y1, x2, y2;
};

struct Entry {
  const char* code;  // in capitals; "qq" is matched in small letters only
  Lines meridians;
  Lines parallels;
  Span span;
  Labels meridian_labels;
  Labels parallel_labels;
  // Drawn in place of the whole line they lie on, in this order.
  std::span<const Piece> pieces = {};
  // Drawn after all the lines.
  std::span<const Piece> overlays = {};
  // Printed after the labels of the lines.
  std::span<const Text> texts = {};
};

std::span<const Entry> Table1A();
std::span<const Entry> Table1B();
std::span<const Entry> Table1C();
std::span<const Entry> Table1D();

// The absolute value with as many decimals as it needs and at least one:
// "42.0", "34.25", "118.875".
std::string LabelText(double value);

// Draws the first entry of the table that holds the code, or nothing.
void Draw(Console& console, std::span<const Entry> table, const std::string& code);

}  // namespace grid
}  // namespace quavis
