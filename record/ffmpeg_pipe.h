#pragma once

#include <memory>
#include <optional>
#include <string>

#include "record/frame_timing.h"

namespace quavis {

enum class VideoFormat { kMp4, kWebm };

// A program of that name on the PATH, if there is one.
std::optional<std::string> FindProgram(const std::string& name);

// The ffmpeg program that would encode a video to path; nothing, with the
// one message for its absence, when there is none.
std::optional<std::string> FindFfmpeg(const std::string& path, std::string* error);

// A video encoded by an ffmpeg child process that reads the frames as raw
// RGB from a pipe. The picture is doubled (nearest neighbour) before the
// 4:2:0 colour subsampling, so a one-pixel line keeps its colour.
class FfmpegPipe final : public FrameSink {
 public:
  static std::unique_ptr<FfmpegPipe> Start(const std::string& path, VideoFormat format, double fps,
                                           std::string* error);
  ~FfmpegPipe() override;

  bool Write(const Picture& picture, int64_t intervals, const ChangedRows& changed) override;
  // Ends the stream and waits for ffmpeg; false with the reason when the
  // video could not be made (nothing is left at the path then).
  bool Close(std::string* error) override;

 private:
  FfmpegPipe() = default;
  // Makes the file at partial_ and the log; false with the reason.
  bool OpenFiles(std::string* error);
  bool WriteAll(const void* data, size_t n);

  // ffmpeg's last line of complaint, for our own message.
  std::string LastLogLine() const;

  std::string path_, partial_;
  int log_ = -1;  // ffmpeg's standard error, kept from the terminal
  int pid_ = -1;
  int fd_ = -1;
  std::string error_;
  std::array<uint8_t, sizeof(Picture) * 3> rgb_{};
};

}  // namespace quavis
