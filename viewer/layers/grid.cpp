/*
 * Turns one row of a view table into a graticule. The code selects the row, its ranges yield the
 * line positions, and stored pieces or overlays recolour or shorten single lines. Labels reuse the
 * same line indices, so ranges and label cells must change together.
 */
#include "viewer/layers/grid.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "viewer/layers/region_code.h"

namespace quavis::grid {

// Rounded, so that a quotient just under a whole number does not lose the last line: -122.75 to
// -121.25 by 0.25 gives 6 + 1 = 7.
int Lines::Count() const { return static_cast<int>(std::lround((last - first) / step)) + 1; }

double Lines::At(int index) const { return first + index * step; }

std::string LabelText(double value) {
  char text[32];
  // Three decimals hold steps of an eighth exactly; the loop then drops zeros until one follows
  // the point.
  std::snprintf(text, sizeof text, "%.3f", std::fabs(value));
  std::string s = text;
  while (s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
  return s;
}

namespace {

void DrawPiece(Console& console, const Piece& piece) {
  if (piece.axis == Piece::kMeridian) {
    console.DrawLine({piece.at, piece.from}, {piece.at, piece.to}, piece.colour);
  } else {
    console.DrawLine({piece.from, piece.at}, {piece.to, piece.at}, piece.colour);
  }
}

// A line is drawn whole unless pieces lie on it; then they stand for it.
void DrawLine(Console& console, const Entry& entry, Piece line) {
  bool pieced = false;
  for (const Piece& piece : entry.pieces) {
    // Exact comparison works where positions are whole degrees or eighths, which float holds
    // exactly; a step such as 0.1 could miss its piece.
    if (piece.axis == line.axis && piece.at == line.at) {
      DrawPiece(console, piece);
      pieced = true;
    }
  }
  if (!pieced) DrawPiece(console, line);
}

void PrintLabel(Console& console, int row, int column, const std::string& text) {
  console.LocateCursor(row, column);
  console.PrintText(text, true);
}

}  // namespace

void Draw(Console& console, std::span<const Entry> table, const std::string& code) {
  const Entry* found = nullptr;
  for (const Entry& entry : table) {
    if (HoldsCode(entry.code, code)) {
      found = &entry;
      break;
    }
  }
  if (found == nullptr) return;
  const Entry& e = *found;

  // Parallels from north to south, then meridians from west to east: the
  // order in which the two-coloured lines of CN come out right.
  for (int i = e.parallels.Count() - 1; i >= 0; --i) {
    auto y = static_cast<float>(e.parallels.At(i));
    DrawLine(console, e, {Piece::kParallel, y, e.span.x1, e.span.x2, kLineColour});
  }
  for (int i = 0; i < e.meridians.Count(); ++i) {
    auto x = static_cast<float>(e.meridians.At(i));
    DrawLine(console, e, {Piece::kMeridian, x, e.span.y1, e.span.y2, kLineColour});
  }
  // Overlays cover a line instead of replacing it: CN's meridian -120 is first drawn whole.
  for (const Piece& piece : e.overlays) DrawPiece(console, piece);

  console.SetTextColour(kLabelColour);
  // Screen rows start at 1, so 0 can mean no labels, as in AC.
  if (e.meridian_labels.at != 0) {
    for (int i = 0; i < e.meridians.Count(); ++i) {
      // The cells array has 16 places, which limits the lines of a labelled view; LX uses 15.
      int column = e.meridian_labels.cells[i];
      if (column == kNo) continue;
      PrintLabel(console, e.meridian_labels.at, column, LabelText(e.meridians.At(i)));
    }
  }
  if (e.parallel_labels.at != 0) {
    for (int i = 0; i < e.parallels.Count(); ++i) {
      int row = e.parallel_labels.cells[i];
      if (row == kNo) continue;
      PrintLabel(console, row, e.parallel_labels.at, LabelText(e.parallels.At(i)));
    }
  }
  for (const Text& text : e.texts) PrintLabel(console, text.row, text.column, text.text);
}

}  // namespace quavis::grid
