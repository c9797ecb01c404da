/*
 * Converts key script text to key events and back. The parser reads from left to right and gives
 * up at the first error, without returning a partial list. The encoder writes text that the parser
 * accepts, so leftover keys can travel on a command line.
 */
#include "common/keyscript.h"

namespace quavis {

std::optional<std::vector<KeyEvent>> ParseKeyScript(std::string_view script, std::string* error) {
  std::vector<KeyEvent> keys;
  for (size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (c == '\\') {
      if (i + 1 >= script.size()) {
        if (error) *error = "key script ends with a lone backslash";
        return std::nullopt;
      }
      const char e = script[++i];
      char k;
      switch (e) {
        case 'r':
          k = '\r';
          break;
        case 'e':
          k = 27;
          break;
        case 'b':
          k = '\b';
          break;
        case 't':
          k = '\t';
          break;
        case '\\':
          k = '\\';
          break;
        case '{':
          k = '{';
          break;
        default:
          if (error)
            *error = std::string("bad escape \\") + e + " in key script at position " +
                     std::to_string(i);
          return std::nullopt;
      }
      keys.push_back({k, false});
    } else if (c == '{') {
      const auto close = script.find('}', i);
      const std::string_view name =
          close == std::string_view::npos ? script.substr(i) : script.substr(i + 1, close - i - 1);
      if (close == std::string_view::npos || (name != "alt" && name != "shift" && name != "key")) {
        if (error)
          *error = "unknown key {" + std::string(name) + "} in key script (use \\{ for a brace)";
        return std::nullopt;
      }
      // Alt and shift give the same event, so EncodeKeyScript writes {alt} for both.
      keys.push_back({0, name != "key"});
      // Leaves i on the closing brace for the loop to step past: in "{alt}x", i goes from 0 to 4,
      // then to 5 at the x.
      i = close;
    } else {
      keys.push_back({c, false});
    }
  }
  return keys;
}

// A from at or past the end of keys gives an empty string.
std::string EncodeKeyScript(const std::vector<KeyEvent>& keys, size_t from) {
  std::string out;
  for (size_t i = from; i < keys.size(); ++i) {
    const KeyEvent& k = keys[i];
    // This test has to come first: the parser gives a modifier the character 0 too, and the switch
    // would write it as {key}.
    if (k.modifier_only) {
      out += "{alt}";
      continue;
    }
    switch (k.ch) {
      case 0:
        out += "{key}";
        break;
      case '\r':
        out += "\\r";
        break;
      case 27:
        out += "\\e";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '{':
        out += "\\{";
        break;
      default:
        out += k.ch;
    }
  }
  return out;
}

}  // namespace quavis
