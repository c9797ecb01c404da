#include "backends/recorder.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "common/console.h"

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
    : inner_(std::move(inner)), recording_(std::move(recording)), progress_(progress) {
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
  Finish(&ignored);
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

void RecorderBackend::StopIfInterrupted() {
  if (interrupted) throw ProgramEnd{kInterruptedStatus};
}

void RecorderBackend::Present(const Console& console) {
  StopIfInterrupted();
  recording_->Show(inner_->Now(), console.framebuffer().data());
  if (progress_) ShowProgress(false);
  inner_->Present(console);
}

std::optional<KeyEvent> RecorderBackend::NextKey(double timeout_s) {
  StopIfInterrupted();
  // A scripted backend's clock is its own: its waits cost no time.
  if (inner_->Scripted()) return inner_->NextKey(timeout_s);
  const double deadline = inner_->Now() + timeout_s;
  for (;;) {
    double slice = kWaitSlice;
    if (timeout_s >= 0) slice = std::min(slice, std::max(0.0, deadline - inner_->Now()));
    if (auto key = inner_->NextKey(slice)) return key;
    StopIfInterrupted();
    if (timeout_s >= 0 && inner_->Now() >= deadline) return std::nullopt;
  }
}

double RecorderBackend::Now() {
  StopIfInterrupted();
  return inner_->Now();
}

void RecorderBackend::ShowProgress(bool last) {
  const double now = WallSeconds();
  if (!last && now - last_progress_ < 0.25) return;
  last_progress_ = now;
  std::fprintf(stderr, "\rrecording %s: %lld frames, %.1f s of video%s",
               recording_->options().path.c_str(), static_cast<long long>(recording_->frames()),
               recording_->seconds(), last ? "\n" : "  ");
  std::fflush(stderr);
}

bool RecorderBackend::Finish(std::string* error) {
  if (!recording_) return true;
  const bool ok = recording_->Finish(inner_->Now(), error);
  if (progress_) ShowProgress(true);
  recording_.reset();
  return ok;
}

}  // namespace quavis
