/*
 * Turns an errno value into text by asking strerror.
 */
#include "common/failure.h"

#include <cstring>

namespace quavis {

std::string ErrnoText(int errno_value) { return std::strerror(errno_value); }

}  // namespace quavis
