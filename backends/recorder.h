#pragma once

#include <memory>
#include <string>

#include "common/backend.h"
#include "record/recording.h"

namespace quavis {

// A backend that records every screen the one it wraps is asked to show,
// timed by that backend's clock, and passes everything on. Ctrl-C (SIGINT,
// SIGTERM) becomes the end of input at the next wait, so the program ends
// in order and the file is finished.
class RecorderBackend final : public Backend {
 public:
  // progress: a line on stderr that keeps count as the recording grows.
  RecorderBackend(std::unique_ptr<Backend> inner, std::unique_ptr<Recording> recording,
                  bool progress);
  ~RecorderBackend() override;

  void Present(const Frame& frame) override;
  InputEvent NextKey(double timeout_s) override;
  double Now() override { return inner_->Now(); }
  void Tone() override { inner_->Tone(); }
  std::vector<KeyEvent> RemainingKeys() const override { return inner_->RemainingKeys(); }
  bool Scripted() const override { return inner_->Scripted(); }
  void Progress(double done) override;
  void ErrorMessage(std::string_view line) override;

  // Ends the file, then closes the backend wrapped; false with the reason
  // when either failed.
  bool Close(std::string* error) override;

 private:
  // Every quarter second at most, unless now_anyway; the last ends the line.
  void ShowProgress(bool now_anyway, bool last = false);

  std::unique_ptr<Backend> inner_;
  std::unique_ptr<Recording> recording_;
  bool progress_;
  double started_ = 0;  // wall clock
  double last_progress_ = -1;
  double done_ = -1;  // how far the program says it has got; negative: unknown
};

}  // namespace quavis
