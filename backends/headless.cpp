#include "backends/headless.h"

#include <stdexcept>

#include "common/console.h"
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

std::optional<KeyEvent> HeadlessBackend::NextKey(double timeout_s) {
  if (next_ < keys_.size()) return keys_[next_++];
  if (timeout_s < 0) throw ProgramEnd{0};
  clock_ += timeout_s;
  return std::nullopt;
}

std::string HeadlessBackend::RemainingScript() const { return EncodeKeyScript(keys_, next_); }

}  // namespace quavis
