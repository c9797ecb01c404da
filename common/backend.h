#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/frame.h"

namespace quavis {

// One key press as the programs see it. A lone Shift or Alt press carries
// no character: it ends a pause and leaves nothing to read. A key that has no
// character (an arrow, a function key) is a keystroke with ch 0, which no
// list of replies accepts; it too ends a pause and leaves nothing to read.
struct KeyEvent {
  char ch = 0;
  bool modifier_only = false;
};

// What a wait for a key brings: a key, a tap or click on the screen, the end
// of the time given, or the end of all input (the window was closed, the
// terminal hung up, the script ran out). At the end the backend names the
// exit status; the console ends the program. A tap is a pixel of the
// 640x480 screen; the console types the label under it, if any.
struct InputEvent {
  enum class Kind { kKey, kTimeout, kEnd, kPoint };
  Kind kind = Kind::kTimeout;
  KeyEvent key;
  int status = 0;    // kEnd only
  int x = 0, y = 0;  // kPoint only

  static InputEvent Key(KeyEvent key) { return {Kind::kKey, key, 0}; }
  static InputEvent Timeout() { return {}; }
  static InputEvent End(int status) { return {Kind::kEnd, {}, status}; }
  static InputEvent Point(int x, int y) { return {Kind::kPoint, {}, 0, x, y}; }
};

// What a display/keyboard/clock/speaker must provide. The console calls it
// only when it waits, and at a bounded rate while it draws without waiting.
class Backend {
 public:
  virtual ~Backend() = default;

  // Show the screen.
  virtual void Present(const Frame& frame) = 0;

  // The next input, waiting at most timeout_s seconds (negative: no limit).
  virtual InputEvent NextKey(double timeout_s) = 0;

  // Monotonic seconds.
  virtual double Now() = 0;

  // One short tone.
  virtual void Tone() = 0;

  // The key events not yet delivered, so that the program started next can
  // take them on. Empty for live input.
  virtual std::vector<KeyEvent> RemainingKeys() const = 0;

  // True when keys come from a script rather than a person: the console
  // then does not look for keys typed during long drawing.
  virtual bool Scripted() const = 0;

  // How far a long run of drawing has got, 0 to 1; a backend may show it.
  virtual void Progress(double /*done*/) {}

  // An error the program tells the user, as one line without a line end. A
  // backend whose screen no one sees passes it on.
  virtual void ErrorMessage(std::string_view /*line*/) {}

  // The program is over (it ends, or hands over to the other one): completes
  // what the backend writes, such as a recording. False with the reason when
  // that failed.
  virtual bool Close(std::string* /*error*/) { return true; }
};

}  // namespace quavis
