#pragma once

#include <memory>
#include <string>
#include <vector>

#include "record/frame_timing.h"
#include "record/gif_lzw.h"

namespace quavis {

struct GifOptions {
  double fps = 10;
  // Times the animation plays; 0 for ever.
  int loops = 0;
};

// An animated GIF of the 16-colour screens, written as the frames come:
// the first frame whole, each later one only the rectangle that changed,
// with a colour the rectangle does not use standing for "unchanged".
// Lossless: decoded, every frame is the screen it was given.
class GifWriter final : public FrameSink {
 public:
  // Nothing (and the reason in error) when the file cannot be made.
  static std::unique_ptr<GifWriter> Create(const std::string& path, const GifOptions& options,
                                           std::string* error);
  ~GifWriter() override;

  bool Write(const Picture& picture, int64_t intervals, const ChangedRows& changed) override;
  // Ends the file; false with the reason when it could not be finished.
  bool Close(std::string* error) override;

 private:
  struct File;
  GifWriter(std::unique_ptr<File> file, const GifOptions& options);
  bool PutFrame(const Picture& picture, const ChangedRows& changed, int centiseconds);
  // A one-pixel frame that changes nothing.
  bool PutDelay(int x, int y, int centiseconds);
  // The image of indices_ at x, y.
  bool PutImage(int x, int y, int w, int h, int centiseconds, int transparent);
  bool Fail(const char* what);

  std::unique_ptr<File> file_;
  GifOptions options_;
  bool have_previous_ = false;
  Picture previous_{};
  int64_t intervals_ = 0;  // written so far, for delays that do not drift
  std::string error_;
  std::vector<uint8_t> indices_;  // the image being written
  GifLzw lzw_;
  std::vector<uint8_t> codes_;
};

}  // namespace quavis
