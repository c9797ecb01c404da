#pragma once

#include "common/console.h"

namespace quavis {

// The texts of the county guide map: title, hint, the key from the numbers
// 1 to 58 to the counties' names, and the counties' numbers at their places
// on the whole-state map (San Francisco's left out). Draws no lines; leaves
// colour 2 and the cursor at column 1 of row 12.
void CountyGuide(Console& console);

}  // namespace quavis
