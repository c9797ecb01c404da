#pragma once

#include "common/console.h"

namespace quavis {

// Marks every town of the town list C:\QUAVIS\CALTOWNS.DAT, read afresh at
// each call, with a small yellow disc; the world window crops the rest. A
// missing file, or a town cut short at the end of it, is reported on row 1
// with a beep; the towns before it stay drawn.
void Towns(Console& console);

}  // namespace quavis
