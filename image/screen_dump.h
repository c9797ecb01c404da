#pragma once

#include <cstdint>
#include <string>

namespace quavis {

class Console;

// The screen as an 8-bit indexed PNG whose palette index is the colour.
bool WritePng(const Console& console, const std::string& path, std::string* error);
// The same of a 640x480 picture of colour numbers.
bool WritePng(const uint8_t* pixels, const std::string& path, std::string* error);
// One row of the text grid as the screen shows it, 80 characters: a cell
// keeps its character while its pixels still show the glyph (every inked
// pixel in the cell's colour, no other pixel in it); drawing over the ink,
// or a fill over the cell, leaves a space.
std::string ShownRowText(const Console& console, int row);
// The text grid as 30 lines of 80 characters, as the screen shows them.
bool WriteText(const Console& console, const std::string& path, std::string* error);

}  // namespace quavis
