#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quavis {

// The numeric print form: a sign position (space or "-"), the digits of the
// value rounded to seven significant digits, and one trailing space.
std::string FormatNumber(float value);

// A typed reply that is one decimal number (sign, digits, point, exponent),
// spaces around it allowed; an empty reply is 0. Nothing for any other reply.
std::optional<float> ParseNumberReply(std::string_view reply);

}  // namespace quavis
