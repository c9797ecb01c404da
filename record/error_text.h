#pragma once

#include <cctype>
#include <cstring>
#include <string>

namespace quavis {

// The system's reason for errno_value, in lower case like the program's
// own messages.
inline std::string ErrorText(int errno_value) {
  std::string text = std::strerror(errno_value);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace quavis
