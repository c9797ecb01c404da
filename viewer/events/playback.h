#pragma once

#include <string>

#include "common/console.h"

namespace quavis {

// The (E)QS command: shows the magnitude legend on row 2, asks for a speed
// and a month (or ALL), and plays the month's events over the map, each as a
// circle in its magnitude class's colour with its values on row 1. The month
// answer is read into reply, which keeps the last answer given; a month code
// the table does not hold plays when its file exists. A missing
// month file, or a record cut short, is reported on row 1 with a beep; the
// events before it stay drawn and ALL goes on with the next month.
void PlotEvents(Console& con, std::string& reply);

}  // namespace quavis
