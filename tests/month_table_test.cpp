/*
 * Checks the table of months and the two ways into it: FindMonth by year and month, and
 * ParseMonthChoice by a typed reply. Both lead to a row number of MonthTable(), so row order
 * matters to them as much as the row's contents. The expected values are worked out from the row
 * number instead of being listed.
 */
#include "common/month_table.h"

#include <gtest/gtest.h>

#include <string>

namespace quavis {
namespace {

TEST(MonthTableTest, HoldsJanuary1992ToJanuary1996InOrder) {
  const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const auto table = MonthTable();
  ASSERT_EQ(table.size(), 49u);
  for (size_t i = 0; i < table.size(); ++i) {
    const Month& m = table[i];
    // Row 13, for example, is month 13 % 12 = 1 and year 92 + 13 / 12 = 93, which gives "FEB93".
    const std::string mon = kMonths[i % 12], yy = std::to_string(92 + i / 12);
    EXPECT_EQ(m.code, mon + yy);
    EXPECT_EQ(m.caption, mon + " " + yy);
    EXPECT_EQ(m.file, "C:\\QUAVIS\\EQ" + mon + yy + ".DAT");
    EXPECT_EQ(m.year, 1992 + static_cast<int>(i / 12));
    EXPECT_EQ(m.month, static_cast<int>(i % 12) + 1);
    EXPECT_EQ(FindMonth(m.year, m.month), static_cast<int>(i));
    if (m.code != "JAN93") {
      EXPECT_EQ(m.caption_alone, m.caption);
    }
  }
  EXPECT_EQ(table.front().file, "C:\\QUAVIS\\EQJAN92.DAT");
  EXPECT_EQ(table.back().file, "C:\\QUAVIS\\EQJAN96.DAT");
  EXPECT_FALSE(FindMonth(1991, 12));
  EXPECT_FALSE(FindMonth(1996, 2));
  EXPECT_FALSE(FindMonth(1994, 13));
}

TEST(MonthTableTest, January1993AloneIsCaptionedWithoutTheSpace) {
  const auto choice = ParseMonthChoice("JAN93");
  ASSERT_TRUE(choice);
  const Month& m = MonthTable()[static_cast<size_t>(choice->index)];
  EXPECT_EQ(m.caption_alone, "JAN93");
  EXPECT_EQ(m.caption, "JAN 93");  // within ALL
}

TEST(MonthTableTest, AcceptsCapitalsOrSmallLettersOnly) {
  constexpr int kAll = -2, kNone = -1;
  const struct {
    const char* reply;
    int row;
  } cases[] = {
      {"JAN94", 24},     {"jan94", 24},     {"JAN92", 0},      {"jan96", 48},
      {"ALL", kAll},     {"all", kAll},     {"Jan94", kNone},  {"jAN94", kNone},
      {" JAN94", kNone}, {"JAN 94", kNone}, {"JAN94 ", kNone}, {"All", kNone},
      {"DEC91", kNone},  {"FEB96", kNone},  {"", kNone},       {"JAN1994", kNone},
  };
  for (const auto& c : cases) {
    const auto choice = ParseMonthChoice(c.reply);
    // The test for all comes before index is read. JAN94 is row 24, two years of twelve months
    // after row 0.
    const int row = !choice ? kNone : choice->all ? kAll : choice->index;
    EXPECT_EQ(row, c.row) << '"' << c.reply << '"';
  }
}

}  // namespace
}  // namespace quavis
