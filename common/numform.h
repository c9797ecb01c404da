#pragma once

#include <string>

namespace quavis {

// The numeric print form: a sign position (space or "-"), the digits of the
// value rounded to seven significant digits, and one trailing space.
std::string FormatNumber(float value);

}  // namespace quavis
