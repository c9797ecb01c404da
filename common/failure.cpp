#include "common/failure.h"

#include <cctype>
#include <cstring>

namespace quavis {

std::string ErrnoText(int errno_value) {
  std::string text = std::strerror(errno_value);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace quavis
