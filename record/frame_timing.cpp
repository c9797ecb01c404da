#include "record/frame_timing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quavis {

namespace {

constexpr size_t kWidth = Frame::kWidth, kHeight = Frame::kHeight;

}  // namespace

int64_t FrameTiming::Interval(double t) const {
  // A little slack so that a wait of exactly one second on the clock is
  // exactly fps intervals, whatever the rounding of the sum.
  const double x = (t - start_time_) / options_.speed * options_.fps;
  return std::max<int64_t>(0, static_cast<int64_t>(std::floor(x + 1e-6)));
}

bool FrameTiming::Emit(int64_t end) {
  if (failed_) return false;
  if (!sink_.Write(*shown_, end - shown_from_, shown_changed_)) {
    failed_ = true;
    return false;
  }
  ++frames_;
  written_end_ = end;
  return true;
}

bool FrameTiming::CloseInterval() {
  for (size_t y = 0; y < kHeight; ++y) {
    if (last_differs_[y] &&
        std::memcmp(last_->data() + y * kWidth, shown_->data() + y * kWidth, kWidth) == 0) {
      last_differs_.reset(y);
    }
  }
  if (showing_ && last_differs_.none()) return !failed_;
  if (showing_ && !Emit(current_)) return false;
  for (size_t y = 0; y < kHeight; ++y) {
    if (last_differs_[y])
      std::memcpy(shown_->data() + y * kWidth, last_->data() + y * kWidth, kWidth);
  }
  if (showing_) {
    shown_changed_ = last_differs_;
  } else {
    shown_changed_.set();
  }
  last_differs_.reset();
  shown_from_ = current_;
  showing_ = true;
  return true;
}

bool FrameTiming::Show(double t, const uint8_t* pixels) {
  if (finished_ || failed_) return false;
  if (!started_) {
    started_ = true;
    start_time_ = t;
  }
  // A clock never runs back, but a rounding of it might.
  const int64_t interval = std::max(current_, Interval(t));
  if (interval > current_) {
    if (!CloseInterval()) return false;
    current_ = interval;
  }
  // Eight rows at a time first: a change is mostly a few rows together.
  constexpr size_t kBand = 8;
  static_assert(kHeight % kBand == 0);
  for (size_t top = 0; top < kHeight; top += kBand) {
    if (std::memcmp(last_->data() + top * kWidth, pixels + top * kWidth, kBand * kWidth) == 0)
      continue;
    for (size_t y = top; y < top + kBand; ++y) {
      uint8_t* row = last_->data() + y * kWidth;
      if (std::memcmp(row, pixels + y * kWidth, kWidth) != 0) {
        std::memcpy(row, pixels + y * kWidth, kWidth);
        last_differs_.set(y);
      }
    }
  }
  return true;
}

bool FrameTiming::Finish(double t) {
  if (finished_) return !failed_;
  finished_ = true;
  if (!started_ || failed_) return !failed_;
  if (!CloseInterval()) return false;
  return Emit(std::max(current_, Interval(t)) + 1);
}

}  // namespace quavis
