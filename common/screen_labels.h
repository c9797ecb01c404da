#pragma once

#include <string>
#include <string_view>

namespace quavis {

// The keys a label the screen shows stands for, found from one row of the
// text grid (80 characters) and a 1-based column on it; empty where the
// column holds no label. A tap or click on a label types it. Labels are the
// forms the screens offer keys in:
// - a key in parentheses, (AC), (C)TY, ( Q ), one or two letters or digits,
//   reaching over the words after it up to two blanks or the next label:
//   (M)AP MENU, (AC) ALL OF CALIFORNIA;
// - a letter or digit before the word FOR, reaching over the words after
//   it: 0 FOR KEY CONTROL;
// - the ends of a range of digits, 1-5;
// - choices of one character between slashes, Y / N;
// - a ? that ends a row (IF DATE IS UNKNOWN TYPE ?).
std::string LabelAt(std::string_view row, int column);

}  // namespace quavis
