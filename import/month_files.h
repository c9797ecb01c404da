#pragma once

#include <string>

namespace quavis {

// The file of a calendar month (year * 12 + month - 1), "EQOCT99.DAT". Two-
// digit years give 1200 names, so months a century apart share one.
std::string MonthFileOf(int calendar_month);

}  // namespace quavis
