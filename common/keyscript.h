#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/backend.h"

namespace quavis {

// Key scripts: characters stand for themselves; \r Enter, \e Esc,
// \b Backspace, \t Tab, \\ a backslash, \{ a brace; {alt} and {shift} a
// lone press of that key; {key} a key without a character (an arrow).
// Returns nothing, with the reason, on a bad escape.
std::optional<std::vector<KeyEvent>> ParseKeyScript(std::string_view script, std::string* error);
std::string EncodeKeyScript(const std::vector<KeyEvent>& keys, size_t from = 0);

}  // namespace quavis
