#pragma once

#include <array>
#include <optional>

namespace quavis {

class Console;

// Whole minutes 0 to 59 as fractions of a degree; fixed values, most a
// little below minute/60.
extern const std::array<float, 60> kMinuteTable;
// The tenth-of-a-minute digit as a fraction of a degree.
extern const std::array<float, 10> kTenthTable;

// The table value for a typed minutes or tenth reply, found by exact
// equality with the whole numbers of the table; nothing when none matches.
std::optional<float> LookUpMinutes(float reply);
std::optional<float> LookUpTenth(float reply);

// Degrees, minute value and tenth value summed in double precision and
// rounded once to single precision; west longitudes come out negative.
float LongitudeFrom(float degrees, float minute_value, float tenth_value);
float LatitudeFrom(float degrees, float minute_value, float tenth_value);

// The event-entry dialogue: the opening screen, the file name, one event
// after another appended to the file, and the question whether to start
// the viewer. Ends by ProgramEnd or ProgramReplace.
[[noreturn]] void RunSeisin(Console& con);

}  // namespace quavis
