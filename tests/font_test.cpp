#include "common/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace quavis {
namespace {

bool Blank(const unsigned char* glyph) {
  return std::all_of(glyph, glyph + 16, [](unsigned char row) { return row == 0; });
}

// Every printable ASCII character has its own glyph; the space is empty.
TEST(Font, PrintableAsciiGlyphsAreDistinctAndInked) {
  EXPECT_TRUE(Blank(kFont8x16[' ']));
  std::set<std::string> seen;
  for (int c = 33; c <= 126; ++c) {
    EXPECT_FALSE(Blank(kFont8x16[c])) << "character " << c;
    seen.insert(std::string(reinterpret_cast<const char*>(kFont8x16[c]), 16));
  }
  EXPECT_EQ(seen.size(), 94u);
}

// Guards the layout: bit 7 is the leftmost pixel and row 0 the top.
TEST(Font, GlyphOrientation) {
  // 'L' has its stem on the left and its foot at the bottom of the ink.
  const unsigned char* l = kFont8x16['L'];
  int last_inked = -1;
  for (int row = 0; row < 16; ++row) {
    if (l[row] != 0) last_inked = row;
  }
  ASSERT_GT(last_inked, 0);
  EXPECT_GT(l[last_inked], l[last_inked - 1]) << "foot is the widest row";
  unsigned char any = 0;
  for (int row = 0; row < 16; ++row) any |= l[row];
  EXPECT_GT(any & 0xF0, 0) << "ink in the left half";
  // '_' sits below the baseline of 'a'.
  int underscore_row = -1, a_bottom = -1;
  for (int row = 0; row < 16; ++row) {
    if (kFont8x16['_'][row] != 0) underscore_row = row;
    if (kFont8x16['a'][row] != 0) a_bottom = row;
  }
  EXPECT_GT(underscore_row, a_bottom);
}

// The upper half follows code page 437: full block and vertical line.
TEST(Font, UpperHalfFollowsCodePage437) {
  for (int row = 0; row < 16; ++row) EXPECT_EQ(kFont8x16[0xDB][row], 0xFF) << "row " << row;
  for (int row = 0; row < 16; ++row) EXPECT_NE(kFont8x16[0xB3][row], 0) << "row " << row;
  EXPECT_TRUE(Blank(kFont8x16[0]));
}

}  // namespace
}  // namespace quavis
