/*
 * Checks FormatNumber against the exact text for each float: a blank or minus in front, a blank
 * behind, no zero before the point, and at most seven digits.
 */
#include "common/numform.h"

#include <gtest/gtest.h>

namespace quavis {
namespace {

TEST(NumericPrintForm, CoversEveryCaseAndSevenDigitRounding) {
  // Small values stay plain up to seven decimal places: .0001234 fits, while .0009765625 needs ten
  // and becomes 9.765625E-04.
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {3, " 3 "},
      {1200, " 1200 "},
      {3.5f, " 3.5 "},
      {118.38f, " 118.38 "},
      {-118.38f, "-118.38 "},
      {.5f, " .5 "},
      {.05f, " .05 "},
      {1e-8f, " 1E-08 "},
      {1234567, " 1234567 "},
      {12345678, " 1.234568E+07 "},
      {0, " 0 "},
      {1.0f / 3, " .3333333 "},
      {-34.183f, "-34.183 "},
      {34, " 34 "},
      {1e7f, " 1E+07 "},
      {0.0001234f, " .0001234 "},
      {1.234e-5f, " 1.234E-05 "},
      {2.0f / 3, " .6666667 "},
      {9999999.5f, " 1E+07 "},
      {-0.001f, "-.001 "},
      // Exact halves at the seventh digit round to even.
      {1234566.5f, " 1234566 "},
      {1234567.5f, " 1234568 "},
      {0.0009765625f, " 9.765625E-04 "},
      {-118.125f, "-118.125 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumber(c.value), c.text) << "value " << c.value;
  }
}

}  // namespace
}  // namespace quavis
