/*
 * Turns a calendar month into its file name: 23997 gives month 10, year 99.
 */
#include "import/month_files.h"

#include "common/month_table.h"

namespace quavis {

std::string MonthFileOf(int calendar_month) {
  return MonthFileName(MonthCode{calendar_month % 12 + 1, (calendar_month / 12) % 100});
}

}  // namespace quavis
