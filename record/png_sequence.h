#pragma once

#include <filesystem>
#include <string>

#include "record/frame_timing.h"

namespace quavis {

// One indexed PNG per frame interval in a directory, numbered from
// 000000.png, for `ffmpeg -framerate N -i DIR/%06d.png` and the like. A
// picture that stays several intervals is written once and linked.
class PngSequence final : public FrameSink {
 public:
  explicit PngSequence(std::filesystem::path dir) : dir_(std::move(dir)) {}

  bool Write(const Picture& picture, int64_t intervals, const ChangedRows& changed) override;
  // The frames are whole files as they are written: this only tells how
  // the writing went.
  bool Close(std::string* error) override;

 private:
  std::filesystem::path Name(int64_t n) const;

  std::filesystem::path dir_;
  int64_t next_ = 0;
  std::string error_;
};

}  // namespace quavis
