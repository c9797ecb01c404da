#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quavis {

// The longest numeric print form, " 1.234568E+07 " and its like.
inline constexpr size_t kNumberFormMax = 16;

// The numeric print form: a sign position (space or "-"), the digits of the
// value rounded to seven significant digits, and one trailing space.
std::string FormatNumber(float value);
// The same form written to out (kNumberFormMax bytes); returns its length.
size_t FormatNumber(float value, char* out);

// The same form by way of a general decimal conversion. FormatNumber takes
// its own path for the magnitudes a value of a data file has and this one
// for the rest; the exhaustive check compares the two.
size_t FormatNumberByConversion(float value, char* out);

// The form of a value given as its significant digits (n of them, no
// trailing zero, at most seven) whose first digit has the exponent first_exp.
size_t LayoutNumber(bool negative, const char* digits, int n, int first_exp, char* out);

// A typed reply that is one decimal number (sign, digits, point, exponent),
// spaces around it allowed; an empty reply is 0. Nothing for any other reply.
std::optional<float> ParseNumberReply(std::string_view reply);

}  // namespace quavis
