#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/backend.h"

namespace quavis {

// The browser page: the canvas, the page's keyboard, the page's clock and
// Web Audio, through the page script (web/page.js). The keys of a script
// come first, as on the headless backend; then the page waits for a person.
class WebBackend : public Backend {
 public:
  // before_wait runs whenever the program is about to wait for a person
  // without a time limit.
  WebBackend(std::vector<KeyEvent> script, std::function<void()> before_wait);

  void Present(const Frame& frame) override;
  InputEvent NextKey(double timeout_s) override;
  double Now() override;
  void Tone() override;
  std::vector<KeyEvent> RemainingKeys() const override;
  bool Scripted() const override { return next_ < script_.size(); }
  // Forgets the script's keys not yet read; true if there were any.
  bool DropScript();
  // What the page asks the program to do while it waits (an import): run
  // between two reads of the keys.
  void OnPageJob(std::function<void()> run) { page_job_ = std::move(run); }

 private:
  std::vector<KeyEvent> script_;
  size_t next_ = 0;
  std::function<void()> before_wait_;
  std::function<void()> page_job_;
  std::vector<uint8_t> shown_;  // the colour numbers on the canvas
  std::vector<uint32_t> rgba_;
  double clock_floor_ = 0;  // seconds the page's timers have shown to have passed
};

// A line under the canvas, for what the page itself has to say.
void ShowPageNotice(const std::string& text);

}  // namespace quavis
