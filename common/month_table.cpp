/*
 * Holds a fixed table of months, each with its data file, and turns typed replies or calendar
 * dates into rows of it. ParseMonthChoice and FindMonth give a row index and fail for months
 * outside the table. ParseMonthCode takes any month with a two-digit year, and MonthFileName and
 * MonthCaption build their strings from such a code without the table. FindMonth computes its
 * index instead of searching, so the rows must stay in calendar order without gaps.
 */
#include "common/month_table.h"

#include <array>
#include <cctype>

namespace quavis {

namespace {

// January 1993 chosen by itself is captioned without the space.
constexpr std::array<Month, kMonthCount> kMonths{{
    {"JAN92", "JAN 92", "JAN 92", "C:\\QUAVIS\\EQJAN92.DAT", 1992, 1},
    {"FEB92", "FEB 92", "FEB 92", "C:\\QUAVIS\\EQFEB92.DAT", 1992, 2},
    {"MAR92", "MAR 92", "MAR 92", "C:\\QUAVIS\\EQMAR92.DAT", 1992, 3},
    {"APR92", "APR 92", "APR 92", "C:\\QUAVIS\\EQAPR92.DAT", 1992, 4},
    {"MAY92", "MAY 92", "MAY 92", "C:\\QUAVIS\\EQMAY92.DAT", 1992, 5},
    {"JUN92", "JUN 92", "JUN 92", "C:\\QUAVIS\\EQJUN92.DAT", 1992, 6},
    {"JUL92", "JUL 92", "JUL 92", "C:\\QUAVIS\\EQJUL92.DAT", 1992, 7},
    {"AUG92", "AUG 92", "AUG 92", "C:\\QUAVIS\\EQAUG92.DAT", 1992, 8},
    {"SEP92", "SEP 92", "SEP 92", "C:\\QUAVIS\\EQSEP92.DAT", 1992, 9},
    {"OCT92", "OCT 92", "OCT 92", "C:\\QUAVIS\\EQOCT92.DAT", 1992, 10},
    {"NOV92", "NOV 92", "NOV 92", "C:\\QUAVIS\\EQNOV92.DAT", 1992, 11},
    {"DEC92", "DEC 92", "DEC 92", "C:\\QUAVIS\\EQDEC92.DAT", 1992, 12},
    {"JAN93", "JAN 93", "JAN93", "C:\\QUAVIS\\EQJAN93.DAT", 1993, 1},
    {"FEB93", "FEB 93", "FEB 93", "C:\\QUAVIS\\EQFEB93.DAT", 1993, 2},
    {"MAR93", "MAR 93", "MAR 93", "C:\\QUAVIS\\EQMAR93.DAT", 1993, 3},
    {"APR93", "APR 93", "APR 93", "C:\\QUAVIS\\EQAPR93.DAT", 1993, 4},
    {"MAY93", "MAY 93", "MAY 93", "C:\\QUAVIS\\EQMAY93.DAT", 1993, 5},
    {"JUN93", "JUN 93", "JUN 93", "C:\\QUAVIS\\EQJUN93.DAT", 1993, 6},
    {"JUL93", "JUL 93", "JUL 93", "C:\\QUAVIS\\EQJUL93.DAT", 1993, 7},
    {"AUG93", "AUG 93", "AUG 93", "C:\\QUAVIS\\EQAUG93.DAT", 1993, 8},
    {"SEP93", "SEP 93", "SEP 93", "C:\\QUAVIS\\EQSEP93.DAT", 1993, 9},
    {"OCT93", "OCT 93", "OCT 93", "C:\\QUAVIS\\EQOCT93.DAT", 1993, 10},
    {"NOV93", "NOV 93", "NOV 93", "C:\\QUAVIS\\EQNOV93.DAT", 1993, 11},
    {"DEC93", "DEC 93", "DEC 93", "C:\\QUAVIS\\EQDEC93.DAT", 1993, 12},
    {"JAN94", "JAN 94", "JAN 94", "C:\\QUAVIS\\EQJAN94.DAT", 1994, 1},
    {"FEB94", "FEB 94", "FEB 94", "C:\\QUAVIS\\EQFEB94.DAT", 1994, 2},
    {"MAR94", "MAR 94", "MAR 94", "C:\\QUAVIS\\EQMAR94.DAT", 1994, 3},
    {"APR94", "APR 94", "APR 94", "C:\\QUAVIS\\EQAPR94.DAT", 1994, 4},
    {"MAY94", "MAY 94", "MAY 94", "C:\\QUAVIS\\EQMAY94.DAT", 1994, 5},
    {"JUN94", "JUN 94", "JUN 94", "C:\\QUAVIS\\EQJUN94.DAT", 1994, 6},
    {"JUL94", "JUL 94", "JUL 94", "C:\\QUAVIS\\EQJUL94.DAT", 1994, 7},
    {"AUG94", "AUG 94", "AUG 94", "C:\\QUAVIS\\EQAUG94.DAT", 1994, 8},
    {"SEP94", "SEP 94", "SEP 94", "C:\\QUAVIS\\EQSEP94.DAT", 1994, 9},
    {"OCT94", "OCT 94", "OCT 94", "C:\\QUAVIS\\EQOCT94.DAT", 1994, 10},
    {"NOV94", "NOV 94", "NOV 94", "C:\\QUAVIS\\EQNOV94.DAT", 1994, 11},
    {"DEC94", "DEC 94", "DEC 94", "C:\\QUAVIS\\EQDEC94.DAT", 1994, 12},
    {"JAN95", "JAN 95", "JAN 95", "C:\\QUAVIS\\EQJAN95.DAT", 1995, 1},
    {"FEB95", "FEB 95", "FEB 95", "C:\\QUAVIS\\EQFEB95.DAT", 1995, 2},
    {"MAR95", "MAR 95", "MAR 95", "C:\\QUAVIS\\EQMAR95.DAT", 1995, 3},
    {"APR95", "APR 95", "APR 95", "C:\\QUAVIS\\EQAPR95.DAT", 1995, 4},
    {"MAY95", "MAY 95", "MAY 95", "C:\\QUAVIS\\EQMAY95.DAT", 1995, 5},
    {"JUN95", "JUN 95", "JUN 95", "C:\\QUAVIS\\EQJUN95.DAT", 1995, 6},
    {"JUL95", "JUL 95", "JUL 95", "C:\\QUAVIS\\EQJUL95.DAT", 1995, 7},
    {"AUG95", "AUG 95", "AUG 95", "C:\\QUAVIS\\EQAUG95.DAT", 1995, 8},
    {"SEP95", "SEP 95", "SEP 95", "C:\\QUAVIS\\EQSEP95.DAT", 1995, 9},
    {"OCT95", "OCT 95", "OCT 95", "C:\\QUAVIS\\EQOCT95.DAT", 1995, 10},
    {"NOV95", "NOV 95", "NOV 95", "C:\\QUAVIS\\EQNOV95.DAT", 1995, 11},
    {"DEC95", "DEC 95", "DEC 95", "C:\\QUAVIS\\EQDEC95.DAT", 1995, 12},
    {"JAN96", "JAN 96", "JAN 96", "C:\\QUAVIS\\EQJAN96.DAT", 1996, 1},
}};

// The code exactly, or the code entirely in small letters.
bool Matches(std::string_view reply, std::string_view code) {
  if (reply == code) return true;
  // The loop below indexes reply by the positions of code, so the lengths must agree first; "jan"
  // for JAN94 stops here.
  if (reply.size() != code.size()) return false;
  for (size_t i = 0; i < code.size(); ++i) {
    // Digits pass through tolower unchanged, so "jan94" matches JAN94, while "Jan94" fails at its
    // capital J.
    if (reply[i] != std::tolower(static_cast<unsigned char>(code[i]))) return false;
  }
  return true;
}

// The position plus one is the month number; ParseMonthCode and both string builders rely on this
// order.
constexpr std::array<std::string_view, 12> kMonthNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The span refers to static storage and stays valid for the whole run.
std::span<const Month> MonthTable() { return kMonths; }

std::optional<MonthChoice> ParseMonthChoice(std::string_view reply) {
  // The 0 only fills the field. A caller has to test all before using index, since 0 is also the
  // row of January 1992.
  if (Matches(reply, "ALL")) return MonthChoice{true, 0};
  for (int i = 0; i < kMonthCount; ++i) {
    if (Matches(reply, kMonths[static_cast<size_t>(i)].code)) return MonthChoice{false, i};
  }
  return std::nullopt;
}

std::optional<int> FindMonth(int year, int month) {
  // Months counted from January 1992: March 1993 gives 1 * 12 + 2 = 14, the MAR93 row.
  const int index = (year - 1992) * 12 + (month - 1);
  // The month needs a test of its own: month 13 of 1992 would give index 12, a valid row, but that
  // of January 1993. The last index accepted is 48, January 1996.
  if (month < 1 || month > 12 || index < 0 || index >= kMonthCount) return std::nullopt;
  return index;
}

std::optional<MonthCode> ParseMonthCode(std::string_view reply) {
  // The length is tested first, so positions 3 and 4 exist when they are read.
  if (reply.size() != 5 || !IsDigit(reply[3]) || !IsDigit(reply[4])) return std::nullopt;
  for (size_t i = 0; i < kMonthNames.size(); ++i) {
    if (Matches(reply.substr(0, 3), kMonthNames[i])) {
      // "OCT99" matches at i = 9 and gives month 10 and yy 99; the century is left open.
      return MonthCode{static_cast<int>(i) + 1, (reply[3] - '0') * 10 + (reply[4] - '0')};
    }
  }
  return std::nullopt;
}

// Expects a month from 1 to 12 and yy from 0 to 99, as ParseMonthCode gives them, and does not
// check either. Month 10 with yy 5 gives "EQOCT05.DAT": the year keeps its leading zero, and there
// is no directory in front, unlike the file column of the table.
std::string MonthFileName(MonthCode code) {
  std::string name = "EQ";
  name += kMonthNames[static_cast<size_t>(code.month - 1)];
  name += static_cast<char>('0' + code.yy / 10);
  name += static_cast<char>('0' + code.yy % 10);
  return name + ".DAT";
}

std::string MonthCaption(MonthCode code) {
  // The same ranges apply as for MonthFileName. The space is put in for every month, so January
  // 1993 gives "JAN 93" here and not the table's caption_alone, "JAN93".
  std::string caption(kMonthNames[static_cast<size_t>(code.month - 1)]);
  caption += ' ';
  caption += static_cast<char>('0' + code.yy / 10);
  caption += static_cast<char>('0' + code.yy % 10);
  return caption;
}

}  // namespace quavis
