#pragma once

#include <string>

namespace quavis {

class Console;

// The screen as an 8-bit indexed PNG whose palette index is the colour.
bool WritePng(const Console& console, const std::string& path, std::string* error);
// The text grid as 30 lines of 80 characters.
bool WriteText(const Console& console, const std::string& path, std::string* error);

}  // namespace quavis
