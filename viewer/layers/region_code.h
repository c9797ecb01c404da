#pragma once

#include <string_view>

namespace quavis {

// A layer holds its views by their codes in capitals; a typed code selects a
// view in capitals or all in small letters ("AC" or "ac", never "Ac"). A code
// held in small letters ("qq") matches only itself.
inline bool HoldsCode(std::string_view held, std::string_view code) {
  if (code.size() != held.size()) return false;
  if (code == held) return true;
  for (size_t i = 0; i < held.size(); ++i) {
    char c = held[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (code[i] != c) return false;
  }
  return true;
}

}  // namespace quavis
