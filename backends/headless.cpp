/*
 * Replays a parsed key script as input: each wait hands out the next key, and once none is left a
 * timed wait only moves the virtual clock on by its full length.
 */
#include "backends/headless.h"

#include <stdexcept>
#include <string>

#include "common/keyscript.h"

namespace quavis {

namespace {
std::vector<KeyEvent> ParseOrThrow(std::string_view script) {
  std::string error;
  auto keys = ParseKeyScript(script, &error);
  if (!keys) throw std::invalid_argument(error);
  return *keys;
}
}  // namespace

HeadlessBackend::HeadlessBackend(std::string_view script) : keys_(ParseOrThrow(script)) {}

InputEvent HeadlessBackend::NextKey(double timeout_s) {
  if (next_ < keys_.size()) return InputEvent::Key(keys_[next_++]);
  if (timeout_s < 0) return InputEvent::End(0);
  clock_ += timeout_s;
  return InputEvent::Timeout();
}

void HeadlessBackend::ErrorMessage(std::string_view line) {
  if (errors_ == nullptr) return;
  // One line whatever a typed file name holds.
  std::string text = error_prefix_;
  for (const char c : line) text += static_cast<unsigned char>(c) < ' ' ? '?' : c;
  // With nothing but spaces in the text, find_last_not_of gives npos, and npos + 1 wraps to 0, so
  // all of it is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), errors_);
  std::fflush(errors_);
}

std::vector<KeyEvent> HeadlessBackend::RemainingKeys() const {
  return {keys_.begin() + static_cast<std::ptrdiff_t>(next_), keys_.end()};
}

}  // namespace quavis
