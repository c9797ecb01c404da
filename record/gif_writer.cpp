#include "record/gif_writer.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/raster.h"

namespace quavis {

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kMaxDelay = 65535;  // centiseconds, the field's limit

}  // namespace

// The file is written under a temporary name beside the target and takes its
// name only once it is complete, so a failed recording leaves nothing behind.
struct GifWriter::File {
  GifFileType* gif = nullptr;
  std::string path, partial;
  ~File() {
    if (gif) {
      int ignored;
      EGifCloseFile(gif, &ignored);
    }
    if (!partial.empty()) std::remove(partial.c_str());
  }
};

std::unique_ptr<GifWriter> GifWriter::Create(const std::string& path, const GifOptions& options,
                                             std::string* error) {
  auto file = std::make_unique<File>();
  file->path = path;
  file->partial = path + ".partial";
  // Made as any other file, with the user's umask.
  const int fd = ::open(file->partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    file->partial.clear();
    return nullptr;
  }
  int code = 0;
  file->gif = EGifOpenFileHandle(fd, &code);
  if (!file->gif) {
    ::close(fd);
    if (error) *error = "cannot write " + path + ": " + GifErrorString(code);
    return nullptr;
  }
  EGifSetGifVersion(file->gif, true);
  GifColorType colours[16];
  for (size_t i = 0; i < 16; ++i) {
    colours[i] = {static_cast<GifByteType>(kPalette[i] >> 16),
                  static_cast<GifByteType>(kPalette[i] >> 8),
                  static_cast<GifByteType>(kPalette[i])};
  }
  ColorMapObject* map = GifMakeMapObject(16, colours);
  const bool ok = map && EGifPutScreenDesc(file->gif, kWidth, kHeight, 4, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  std::unique_ptr<GifWriter> writer(new GifWriter(std::move(file), options));
  if (!ok) {
    if (error) *error = "cannot write " + path + ": " + GifErrorString(writer->file_->gif->Error);
    return nullptr;
  }
  // The loop block: absent plays once; otherwise the count of repeats after
  // the first play, 0 for ever.
  if (options.loops != 1) {
    const int repeats = options.loops == 0 ? 0 : std::min(options.loops - 1, 65535);
    const GifByteType count[3] = {1, static_cast<GifByteType>(repeats & 0xFF),
                                  static_cast<GifByteType>(repeats >> 8)};
    GifFileType* gif = writer->file_->gif;
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(gif, 3, count) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK) {
      if (error) *error = "cannot write " + path + ": " + GifErrorString(gif->Error);
      return nullptr;
    }
  }
  return writer;
}

GifWriter::GifWriter(std::unique_ptr<File> file, const GifOptions& options)
    : file_(std::move(file)), options_(options) {}

GifWriter::~GifWriter() = default;

bool GifWriter::Fail(const char* what) {
  if (error_.empty()) {
    error_ = "cannot write " + file_->path + ": " + what;
    if (file_->gif && file_->gif->Error)
      error_ += std::string(" (") + GifErrorString(file_->gif->Error) + ")";
  }
  return false;
}

bool GifWriter::Write(const Picture& picture, int64_t intervals) {
  if (!file_->gif || !error_.empty()) return false;
  // Delays from the running total, so that 30 frames a second do not drift.
  auto centis = [&](int64_t n) {
    return std::llround(static_cast<double>(n) * 100 / options_.fps);
  };
  int64_t delay = centis(intervals_ + intervals) - centis(intervals_);
  intervals_ += intervals;
  const int first = static_cast<int>(std::min<int64_t>(delay, kMaxDelay));
  if (!PutFrame(picture, first)) return false;
  // A longer stay goes on in one-pixel frames that change nothing.
  for (delay -= first; delay > 0; delay -= kMaxDelay) {
    if (!PutDelay(0, 0, static_cast<int>(std::min<int64_t>(delay, kMaxDelay)))) return false;
  }
  return true;
}

namespace {

bool PutControl(GifFileType* gif, int centiseconds, int transparent) {
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = centiseconds;
  gcb.TransparentColor = transparent;
  GifByteType bytes[4];
  const size_t n = EGifGCBToExtension(&gcb, bytes);
  return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), bytes) == GIF_OK;
}

}  // namespace

bool GifWriter::PutDelay(int x, int y, int centiseconds) {
  GifFileType* gif = file_->gif;
  GifPixelType pixel = previous_[static_cast<size_t>(y) * kWidth + x];
  if (!PutControl(gif, centiseconds, NO_TRANSPARENT_COLOR) ||
      EGifPutImageDesc(gif, x, y, 1, 1, false, nullptr) != GIF_OK ||
      EGifPutLine(gif, &pixel, 1) != GIF_OK) {
    return Fail("write error");
  }
  return true;
}

bool GifWriter::PutFrame(const Picture& picture, int centiseconds) {
  // The rectangle around every pixel that differs from the frame before.
  int x1 = 0, y1 = 0, x2 = kWidth - 1, y2 = kHeight - 1;
  int transparent = NO_TRANSPARENT_COLOR;
  if (have_previous_) {
    x1 = kWidth, y1 = kHeight, x2 = -1, y2 = -1;
    unsigned used = 0;  // colours of the changed pixels
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* now = picture.data() + static_cast<size_t>(y) * kWidth;
      const uint8_t* before = previous_.data() + static_cast<size_t>(y) * kWidth;
      if (std::equal(now, now + kWidth, before)) continue;
      y1 = std::min(y1, y);
      y2 = y;
      for (int x = 0; x < kWidth; ++x) {
        if (now[x] == before[x]) continue;
        used |= 1u << (now[x] & 15);
        x1 = std::min(x1, x);
        x2 = std::max(x2, x);
      }
    }
    if (x2 < 0) return PutDelay(0, 0, centiseconds);
    for (int c = 0; c < 16 && transparent == NO_TRANSPARENT_COLOR; ++c) {
      if (!(used & (1u << c))) transparent = c;
    }
  }
  GifFileType* gif = file_->gif;
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  if (!PutControl(gif, centiseconds, transparent) ||
      EGifPutImageDesc(gif, x1, y1, w, h, false, nullptr) != GIF_OK) {
    return Fail("write error");
  }
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  for (int y = y1; y <= y2; ++y) {
    const size_t row = static_cast<size_t>(y) * kWidth + x1;
    for (int i = 0; i < w; ++i) {
      const uint8_t now = picture[row + i] & 15;
      // Unchanged pixels as the transparent colour make long runs.
      line[i] = (transparent != NO_TRANSPARENT_COLOR && have_previous_ && now == previous_[row + i])
                    ? static_cast<GifPixelType>(transparent)
                    : now;
    }
    if (EGifPutLine(gif, line.data(), w) != GIF_OK) return Fail("write error");
  }
  previous_ = picture;
  have_previous_ = true;
  return true;
}

bool GifWriter::Close(std::string* error) {
  if (!file_->gif) return error_.empty();
  int code = 0;
  const bool closed = EGifCloseFile(file_->gif, &code) == GIF_OK;
  file_->gif = nullptr;
  if (!closed && error_.empty())
    error_ = "cannot write " + file_->path + ": " + GifErrorString(code);
  if (error_.empty()) {
    std::error_code ec;
    std::filesystem::rename(file_->partial, file_->path, ec);
    if (ec) {
      error_ = "cannot write " + file_->path + ": " + ec.message();
    } else {
      file_->partial.clear();
    }
  }
  if (!error_.empty() && error) *error = error_;
  return error_.empty();
}

}  // namespace quavis
