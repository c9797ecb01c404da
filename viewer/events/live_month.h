#pragma once

#include <string_view>

#include "common/console.h"
#include "common/month_table.h"

namespace quavis {

// The answer LIVE to the month question, in any case.
bool IsLiveReply(std::string_view reply);

// The month of the present moment in UTC.
MonthCode CurrentUtcMonth();

// Plays the file of the current UTC month as any month plays, then (with a
// person at the keys) watches it: each record appended or written anew
// since (by the follower, an import, the dialogue) is drawn as it arrives,
// until a key. While the month has no file, the status line says LIVE waits
// for it. When the month ends, the next one is watched. Headless it plays
// what the file holds and ends.
void PlayLive(Console& con, int wait);

}  // namespace quavis
