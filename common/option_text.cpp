/*
 * Renders one table of option descriptions in two ways, as wrapped plain text for --help and as
 * roff source for a man page. Both walk the options in the order given and leave out an empty
 * alias or value.
 */
#include "common/option_text.h"

#include <sstream>

namespace quavis {

namespace {

constexpr size_t kTextColumn = 24;
constexpr size_t kWidth = 79;

std::string Synopsis(const OptionText& o) {
  std::string s(o.name);
  if (!o.alias.empty()) s += ", " + std::string(o.alias);
  if (!o.value.empty()) s += " " + std::string(o.value);
  return s;
}

}  // namespace

std::string OptionHelp(std::span<const OptionText> options) {
  std::string out;
  for (const OptionText& o : options) {
    // A synopsis of up to 20 characters shares its line with the text: 2 of indent, 20, and a gap
    // of 2 reach column 24.
    std::string line = "  " + Synopsis(o);
    // A long name gets its text on the next line.
    if (line.size() + 2 > kTextColumn) {
      out += line + '\n';
      line.clear();
    }
    line.resize(kTextColumn, ' ');
    size_t used = kTextColumn;
    std::istringstream words{std::string(o.text)};
    for (std::string word; words >> word;) {
      // used tracks the length of line. Its first test lets a word wider than the text area stand
      // on a line of its own instead of pushing out a blank one.
      if (used > kTextColumn && used + 1 + word.size() > kWidth) {
        out += line + '\n';
        line.assign(kTextColumn, ' ');
        used = kTextColumn;
      }
      if (used > kTextColumn) {
        line += ' ';
        ++used;
      }
      line += word;
      used += word.size();
    }
    out += line + '\n';
  }
  return out;
}

std::string RoffEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // roff takes a line that begins with a dot or apostrophe as a request; \& prints nothing and
  // prevents that.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string OptionRoff(std::span<const OptionText> options) {
  std::string out;
  for (const OptionText& o : options) {
    out += ".TP\n\\fB" + RoffEscape(o.name) + "\\fR";
    if (!o.alias.empty()) out += ", \\fB" + RoffEscape(o.alias) + "\\fR";
    if (!o.value.empty()) out += " \\fI" + RoffEscape(o.value) + "\\fR";
    out += '\n' + RoffEscape(o.text) + '\n';
  }
  return out;
}

}  // namespace quavis
