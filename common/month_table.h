#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quavis {

// One row of the viewer's month table.
struct Month {
  std::string_view code;           // "JAN94"
  std::string_view caption;        // "JAN 94", beside each plotted event
  std::string_view caption_alone;  // the caption when the month is chosen by itself
  std::string_view file;           // "C:\QUAVIS\EQJAN94.DAT"
  int year;                        // 1994
  int month;                       // 1 to 12
};

inline constexpr int kMonthCount = 49;

// January 1992 to January 1996 in calendar order.
std::span<const Month> MonthTable();

// A reply to the month question: one row, or ALL.
struct MonthChoice {
  bool all = false;
  int index = 0;  // the row, when not all
};

// A month code in capitals or entirely in small letters, or "ALL"/"all";
// nothing else (no mixed case, no spaces).
std::optional<MonthChoice> ParseMonthChoice(std::string_view reply);

// The row of a calendar month, if the table holds it.
std::optional<int> FindMonth(int year, int month);

// Any calendar month, as the event files name it: the month and the last
// two digits of the year.
struct MonthCode {
  int month = 1;  // 1 to 12
  int yy = 0;     // 0 to 99
};

// A code MONYY in capitals or entirely in small letters ("OCT99", "oct99"),
// whether or not the table holds it.
std::optional<MonthCode> ParseMonthCode(std::string_view reply);

std::string MonthFileName(MonthCode code);  // "EQOCT99.DAT"
std::string MonthCaption(MonthCode code);   // "OCT 99"

}  // namespace quavis
