#pragma once

#include <string_view>

namespace quavis {

class Console;

// Shows "what: FILE" in red over the whole of text row 1, with a beep. The
// command bar rewrites row 1 as soon as control returns to it, so the line
// stays for a short wait that a key (then the next command) ends early. The
// cursor stays on row 1, so the next EraseToCursor there clears the line.
void ReportFileError(Console& con, std::string_view what, std::string_view file);

}  // namespace quavis
