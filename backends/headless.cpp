/*
 * Replays a parsed key script in order, then answers each timed wait at once by moving its own
 * clock on, so a 0.5 s wait adds 0.5 to the clock and costs no real time.
 */
#include "backends/headless.h"

#include <stdexcept>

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

std::string HeadlessBackend::RemainingScript() const { return EncodeKeyScript(keys_, next_); }

}  // namespace quavis
