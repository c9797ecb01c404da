#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quavis {

// What one command-line option is called and what it does: the one text
// that --help, the man pages and the shell completion are all made from.
struct OptionText {
  std::string_view name;   // "--home"
  std::string_view alias;  // "-h", or empty
  std::string_view value;  // "DIR", or empty when the option takes none
  std::string_view text;   // one paragraph, no line ends
};

// The options as --help lists them: name and value, then the text from
// column 24, wrapped within 79 columns.
std::string OptionHelp(std::span<const OptionText> options);

// The options as a man page's tagged paragraphs.
std::string OptionRoff(std::span<const OptionText> options);

// Text as roff shows it literally: backslashes, minus signs, a leading dot.
std::string RoffEscape(std::string_view text);

}  // namespace quavis
