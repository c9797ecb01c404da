#include "common/numform.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <string_view>

#include "common/decimal.h"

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

// Which texts are plain decimals, read as from_chars reads them; the
// forms of all of them are checked by `make verify`.
TEST(PlainDecimal, ShapesTakenAndLeft) {
  struct Case {
    std::string_view text;
    bool plain;
    const char* form;  // "" where the digits do not decide it
  } cases[] = {
      {"3.46", true, " 3.46 "},
      {"-118.3833", true, "-118.3833 "},
      {"+34.2", true, " 34.2 "},
      {".5", true, " .5 "},
      {"5.", true, " 5 "},
      {"007.50", true, " 7.5 "},
      {"9999999", true, " 9999999 "},
      {"0.1000000", true, " .1 "},
      {"-0.0", true, ""},
      {"0.05", true, ""},
      {"12345678", false, ""},
      {"1.0000000", false, ""},
      {"0.12345678901", false, ""},
      {"1e5", false, ""},
      {"3.46abc", false, ""},
      {"1.2.3", false, ""},
      {"-", false, ""},
      {".", false, ""},
      {"+-5", false, ""},
      {"?", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    const Decimal d = ScanDecimal(c.text.data(), c.text.data() + c.text.size());
    EXPECT_EQ(d.valid, c.plain) << c.text;
    if (!d.valid) continue;
    std::string_view digits = c.text;
    if (digits[0] == '+' || digits[0] == '-') digits.remove_prefix(1);
    float want = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), want);
    if (c.text[0] == '-') want = -want;
    EXPECT_EQ(std::bit_cast<uint32_t>(DecimalValue(d)), std::bit_cast<uint32_t>(want)) << c.text;
    char out[kNumberFormMax];
    EXPECT_EQ(std::string_view(out, DecimalForm(d, out)), c.form) << c.text;
  }
}

}  // namespace
}  // namespace quavis
