#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quavis {

class Console;

// One key press as the programs see it. A lone Shift or Alt press carries
// no character: it ends a pause and leaves nothing to read.
struct KeyEvent {
  char ch = 0;
  bool modifier_only = false;
};

// What a display/keyboard/clock/speaker must provide. The console calls it
// only when it waits, and at a bounded rate while it draws without waiting.
class Backend {
 public:
  virtual ~Backend() = default;

  // Show the current framebuffer and text grid.
  virtual void Present(const Console& console) = 0;

  // The next key event, waiting at most timeout_s seconds (negative: no limit).
  // Returns nothing on timeout.
  virtual std::optional<KeyEvent> NextKey(double timeout_s) = 0;

  // Monotonic seconds.
  virtual double Now() = 0;

  // One short tone.
  virtual void Tone() = 0;

  // The key events not yet delivered, in key-script notation, so a
  // program that replaces itself can hand them on. Empty for live input.
  virtual std::string RemainingScript() const { return {}; }

  // True when keys come from a script rather than a person.
  virtual bool Scripted() const { return false; }

  // How far a long run of drawing has got, 0 to 1; a backend may show it.
  virtual void Progress(double /*done*/) {}
};

}  // namespace quavis
