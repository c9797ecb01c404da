#include "image/screen_dump.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "common/console.h"
#include "common/font.h"
#include "common/whole_file.h"
#include "image/png.h"

namespace quavis {

namespace {

// A glyph still shows while two thirds of its ink keep the cell's colour and the
// colour does not flood the rest of the cell: a thin line crossing it leaves
// it readable, a fill or a disc over it does not.
bool ShowsGlyph(const Console& console, int row, int column, char ch) {
  const unsigned char* glyph = kFont8x16[static_cast<unsigned char>(ch)];
  const int colour = console.CellColour(row, column);
  const int x0 = (column - 1) * Console::kCellWidth, y0 = (row - 1) * Console::kCellHeight;
  const Framebuffer& picture = console.picture();
  int ink = 0, inkShown = 0, paper = 0, paperInColour = 0;
  for (int gy = 0; gy < Console::kCellHeight; ++gy) {
    for (int gx = 0; gx < Console::kCellWidth; ++gx) {
      const bool inColour = picture.At(x0 + gx, y0 + gy) == colour;
      if (glyph[gy] & (0x80u >> gx)) {
        ++ink;
        inkShown += inColour;
      } else {
        ++paper;
        paperInColour += inColour;
      }
    }
  }
  return 3 * inkShown >= 2 * ink && 4 * paperInColour <= paper;
}

}  // namespace

std::string ShownRowText(const Console& console, int row) {
  std::string text = console.RowText(row);
  for (int column = 1; column <= Console::kColumns; ++column) {
    char& ch = text[static_cast<size_t>(column - 1)];
    if (ch != ' ' && !ShowsGlyph(console, row, column, ch)) ch = ' ';
  }
  return text;
}

bool WritePng(const Console& console, const std::string& path, std::string* error) {
  return WritePng(console.frame().pixels.data(), path, error);
}

bool WritePng(const uint8_t* pixels, const std::string& path, std::string* error) {
  const EncodedFile png = EncodeIndexedPng(pixels, Console::kWidth, Console::kHeight, kPalette);
  if (!png.bytes) {
    if (error) *error = "cannot write " + path + ": the picture could not be compressed";
    return false;
  }
  return WriteWholeFile(
      path, std::string_view(reinterpret_cast<const char*>(png.bytes.get()), png.size), error);
}

namespace {

// Code page 437's pictures for the control codes 0-31 and 127.
constexpr std::array<const char*, 33> kControlPictures = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",
    "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", "⌂",
};

// A cell holding a control code shows its picture, or nothing where the
// font has none; a raw CR or LF would break the dump's lines.
void AppendCell(std::string& text, char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code >= 32 && code != 127) {
    text += c;
    return;
  }
  const unsigned char* glyph = kFont8x16[code];
  const bool blank =
      std::all_of(glyph, glyph + Console::kCellHeight, [](unsigned char row) { return row == 0; });
  text += blank ? " " : kControlPictures[code == 127 ? 32 : code];
}

}  // namespace

bool WriteText(const Console& console, const std::string& path, std::string* error) {
  std::string text;
  text.reserve(static_cast<size_t>(Console::kRows) * (Console::kColumns + 1));
  for (int r = 1; r <= Console::kRows; ++r) {
    for (char c : ShownRowText(console, r)) AppendCell(text, c);
    text += '\n';
  }
  return WriteWholeFile(path, text, error);
}

}  // namespace quavis
