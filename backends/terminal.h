#pragma once

#include <memory>
#include <string>

#include "common/backend.h"

namespace quavis {

// The console's text grid on the terminal the program runs in: ANSI colours,
// cursor addressing of the changed cells only, one-key reads in raw mode.
// The terminal is restored when the backend goes away or the process is
// ended by a signal. Returns nothing, with the reason, when stdin and stdout
// are not a usable terminal.
std::unique_ptr<Backend> MakeTerminalBackend(std::string* error);

}  // namespace quavis
