#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

#include "common/frame.h"

namespace quavis {

// One screen as the recorder keeps it: 640x480 colour numbers 0-15.
using Picture = std::array<uint8_t, static_cast<size_t>(Frame::kWidth) * Frame::kHeight>;
// The rows of a picture that may differ from another picture.
using ChangedRows = std::bitset<Frame::kHeight>;

// Receives the frames of a recording in order, each a picture shown for a
// number of frame intervals, and the rows in which it may differ from the
// picture written before it (all of them for the first). False stops the
// recording (the error is the sink's to keep). Close ends the file.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual bool Write(const Picture& picture, int64_t intervals, const ChangedRows& changed) = 0;
  // Completes what was written; false with the reason (the first failure,
  // a write's included) when the recording could not be made.
  virtual bool Close(std::string* error) = 0;
};

struct FrameTimingOptions {
  double fps = 10;
  // Seconds of the program's clock per second of video.
  double speed = 1;
};

// Turns the screens a program shows, each at a time of its own clock, into
// frames of a constant rate: a frame interval shows the last screen shown
// during it, an interval without a new screen repeats the one before, and
// a frame goes to the sink once the next different picture is known, with
// how long it stays.
class FrameTiming {
 public:
  FrameTiming(const FrameTimingOptions& options, FrameSink& sink)
      : options_(options), sink_(sink) {}

  // A screen shown at time t (seconds). False once the sink refused a frame.
  bool Show(double t, const uint8_t* pixels);
  // The program stopped at time t: the last picture stays at least one
  // frame interval. Later calls do nothing.
  bool Finish(double t);

  int64_t frames_written() const { return frames_; }
  // Length of the video written so far, in frame intervals.
  int64_t intervals_written() const { return written_end_; }

 private:
  int64_t Interval(double t) const;
  // The interval `current_` is over: its picture is `last_`.
  bool CloseInterval();
  bool Emit(int64_t end);

  FrameTimingOptions options_;
  FrameSink& sink_;
  bool started_ = false;
  bool finished_ = false;
  bool failed_ = false;
  double start_time_ = 0;
  int64_t current_ = 0;  // interval of the latest screen
  // The latest screen, and the picture of the frame not yet written. Only
  // the rows that change are copied: a screen mostly differs from the one
  // before in a few rows.
  std::unique_ptr<Picture> last_ = std::make_unique<Picture>();
  ChangedRows last_differs_;  // rows where last_ may differ from shown_
  bool showing_ = false;
  std::unique_ptr<Picture> shown_ = std::make_unique<Picture>();
  ChangedRows shown_changed_;  // rows where shown_ differs from the frame written before
  int64_t shown_from_ = 0;
  int64_t written_end_ = 0;
  int64_t frames_ = 0;
};

}  // namespace quavis
