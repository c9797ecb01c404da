#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quavis {

class Console;

// Prints the prompt, reads a line with echo up to Enter and moves to column
// 1 of the next row. A reply with a comma or a double quote is refused with
// "Redo from start" and the prompt again. Returns the reply without its surrounding spaces.
std::string AskText(Console& con, std::string_view prompt);

// As AskText, for a reply that must be one number.
float AskNumber(Console& con, std::string_view prompt);

// As AskNumber, but "?" is also accepted and gives nothing.
std::optional<float> AskNumberOrUnknown(Console& con, std::string_view prompt);

}  // namespace quavis
