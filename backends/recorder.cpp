#include "backends/recorder.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace quavis {

namespace {

volatile sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The exit status of a program ended by Ctrl-C.
constexpr int kInterruptedStatus = 130;
// A wait without limit is made of waits this long, so that Ctrl-C is seen.
constexpr double kWaitSlice = 0.1;

}  // namespace

RecorderBackend::RecorderBackend(std::unique_ptr<Backend> inner,
                                 std::unique_ptr<Recording> recording, bool progress)
    : inner_(std::move(inner)),
      recording_(std::move(recording)),
      progress_(progress),
      started_(WallSeconds()) {
  interrupted = 0;
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  // A second Ctrl-C, while the file is being finished, stops at once.
  sa.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

RecorderBackend::~RecorderBackend() {
  std::string ignored;
  Close(&ignored);
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

void RecorderBackend::Present(const Frame& frame) {
  if (recording_) recording_->Show(inner_->Now(), frame.pixels.data());
  if (progress_ && recording_) ShowProgress(false);
  inner_->Present(frame);
}

InputEvent RecorderBackend::NextKey(double timeout_s) {
  if (interrupted) return InputEvent::End(kInterruptedStatus);
  // A scripted backend's clock is its own: its waits cost no time.
  if (inner_->Scripted()) return inner_->NextKey(timeout_s);
  const double deadline = inner_->Now() + timeout_s;
  for (;;) {
    double slice = kWaitSlice;
    if (timeout_s >= 0) slice = std::min(slice, std::max(0.0, deadline - inner_->Now()));
    const InputEvent ev = inner_->NextKey(slice);
    if (ev.kind != InputEvent::Kind::kTimeout) return ev;
    if (interrupted) return InputEvent::End(kInterruptedStatus);
    if (timeout_s >= 0 && inner_->Now() >= deadline) return ev;
  }
}

void RecorderBackend::Progress(double done) {
  done = std::clamp(done, 0.0, 1.0);
  // Each whole percent shows, however fast the run.
  const bool step = std::floor(done * 100) != std::floor(done_ * 100);
  done_ = done;
  if (progress_ && recording_) ShowProgress(step);
  inner_->Progress(done);
}

void RecorderBackend::ErrorMessage(std::string_view line) {
  // The progress line is written over in place: the message goes below it.
  if (progress_ && recording_) std::fputc('\n', stderr);
  inner_->ErrorMessage(line);
  if (progress_ && recording_) ShowProgress(true);
}

void RecorderBackend::ShowProgress(bool now_anyway, bool last) {
  const double now = WallSeconds();
  if (!now_anyway && !last && now - last_progress_ < 0.25) return;
  last_progress_ = now;
  char left[64] = "";
  if (!last && done_ > 0.001) {
    // What is left of the playback at the pace so far.
    std::snprintf(left, sizeof left, ", %.0f%% played, about %.0f s left", done_ * 100,
                  (now - started_) * (1 - done_) / done_);
  }
  // The line is written over in place; the spaces clear a longer one before.
  std::fprintf(stderr, "\rrecording %s: %lld frames, %.1f s of video%s%s",
               recording_->options().path.c_str(), static_cast<long long>(recording_->frames()),
               recording_->seconds(), left, last ? "\n" : "        ");
  std::fflush(stderr);
}

bool RecorderBackend::Close(std::string* error) {
  bool ok = true;
  if (recording_) {
    ok = recording_->Finish(inner_->Now(), error);
    if (progress_) ShowProgress(true, true);
    recording_.reset();
  }
  return inner_->Close(ok ? error : nullptr) && ok;
}

}  // namespace quavis
