#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "viewer/events/month_prefetch.h"

namespace quavis {

// The (E)QS command: shows the magnitude legend on row 2, asks for a speed
// and a month (or ALL), and plays the month's events over the map, each as a
// circle in its magnitude class's colour with its values on row 1. The month
// answer is read into reply, which keeps the last answer given; a month code
// the table does not hold plays when its file exists. A missing
// month file, or a record cut short, is reported on row 1 with a beep; the
// events before it stay drawn and ALL goes on with the next month.
// The answer LIVE plays the current UTC month and then watches it (see
// PlayLive).
void PlotEvents(Console& con, std::string& reply);

// Draws the events of a month at the given indices as the playback draws
// each (circle, rings and beeps, the status line), with the wait of the
// speed after each: seconds, 0 for a key, -1 for none.
void DrawMonthEvents(Console& con, const ParsedMonth& events, std::string_view caption,
                     const std::vector<size_t>& which, int wait);

}  // namespace quavis
