#pragma once

#include <cstdint>
#include <string>

namespace quavis {

class Console;

// The screen as an 8-bit indexed PNG whose palette index is the colour.
bool WritePng(const Console& console, const std::string& path, std::string* error);
// The same of a 640x480 picture of colour numbers.
bool WritePng(const uint8_t* pixels, const std::string& path, std::string* error);
// The text grid as 30 lines of 80 characters.
bool WriteText(const Console& console, const std::string& path, std::string* error);

}  // namespace quavis
