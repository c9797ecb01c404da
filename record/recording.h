#pragma once

#include <memory>
#include <optional>
#include <string>

#include "record/frame_timing.h"

namespace quavis {

enum class RecordFormat { kGif, kMp4, kWebm, kPngSequence };

struct RecordOptions {
  std::string path;  // the format follows the name, as CheckRecordTarget reads it
  double fps = 10;
  double speed = 1;
  int loops = 0;  // GIF: times it plays, 0 for ever
};

// The format a --record target names: a name ending in / a PNG sequence,
// else by the extension (any case). Checks what can be checked before the
// program runs: a known format, a place to write, the ffmpeg program.
std::optional<RecordFormat> CheckRecordTarget(const std::string& path, std::string* error);

// A recording in progress: the screens shown and when, to a file of the
// chosen format.
class Recording {
 public:
  static std::unique_ptr<Recording> Start(const RecordOptions& options, std::string* error);
  ~Recording();

  // A screen shown at time t of the program's clock. After a failed write
  // the recording stops; Finish tells why.
  void Show(double t, const uint8_t* pixels);
  // Ends the file at time t, keeping every frame so far. False with the
  // reason when the file could not be made (nothing is left of it then).
  bool Finish(double t, std::string* error);

  int64_t frames() const { return timing_ ? timing_->frames_written() : 0; }
  // Seconds of video written so far.
  double seconds() const;
  const RecordOptions& options() const { return options_; }

 private:
  explicit Recording(const RecordOptions& options);

  RecordOptions options_;
  std::unique_ptr<FrameSink> sink_;
  std::unique_ptr<FrameTiming> timing_;
  bool finished_ = false;
};

}  // namespace quavis
