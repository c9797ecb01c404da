#include "record/gif_writer.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "common/failure.h"
#include "common/palette.h"
#include "common/whole_file.h"

namespace quavis {

namespace {

constexpr int kWidth = Frame::kWidth, kHeight = Frame::kHeight;
constexpr int kMaxDelay = 65535;  // centiseconds, the field's limit

}  // namespace

// The file is written under a temporary name beside the target and takes its
// name only once it is complete, so a failed recording leaves nothing behind.
// giflib hands its bytes to Output, so that a failed write keeps its reason.
struct GifWriter::File {
  static constexpr size_t kBuffer = 1 << 16;

  GifFileType* gif = nullptr;
  int fd = -1;
  int write_errno = 0;
  std::string pending;  // handed over by giflib, not yet written
  std::string path, partial;

  ~File() {
    if (gif) {
      int ignored;
      EGifCloseFile(gif, &ignored);
    }
    if (fd >= 0) ::close(fd);
    if (!partial.empty()) std::remove(partial.c_str());
  }

  static int Output(GifFileType* gif, const GifByteType* bytes, int n) {
    File& file = *static_cast<File*>(gif->UserData);
    if (file.write_errno) return 0;
    file.pending.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    return file.pending.size() < kBuffer || file.Flush() ? n : 0;
  }

  bool Flush() {
    if (!write_errno && !WriteAll(fd, pending)) write_errno = errno;
    pending.clear();
    return write_errno == 0;
  }
};

std::unique_ptr<GifWriter> GifWriter::Create(const std::string& path, const GifOptions& options,
                                             std::string* error) {
  auto file = std::make_unique<File>();
  file->path = path;
  file->partial = path + ".partial";
  // Made as any other file, with the user's umask.
  file->fd = ::open(file->partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file->fd < 0) {
    if (error) *error = "cannot record " + path + ": " + ErrnoText(errno);
    file->partial.clear();
    return nullptr;
  }
  int code = 0;
  file->gif = EGifOpen(file.get(), &File::Output, &code);
  if (!file->gif) {
    if (error) *error = "cannot record " + path + ": " + GifErrorString(code);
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
    if (error) *error = "cannot record " + path + ": " + GifErrorString(writer->file_->gif->Error);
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
      if (error) *error = "cannot record " + path + ": " + GifErrorString(gif->Error);
      return nullptr;
    }
  }
  return writer;
}

GifWriter::GifWriter(std::unique_ptr<File> file, const GifOptions& options)
    : file_(std::move(file)), options_(options) {}

GifWriter::~GifWriter() = default;

bool GifWriter::Fail(const char* what) {
  if (!error_.empty()) return false;
  if (file_->write_errno) {
    error_ = "cannot write " + file_->path + ": " + ErrnoText(file_->write_errno);
  } else {
    error_ = "cannot write " + file_->path + ": " + what;
    if (file_->gif && file_->gif->Error)
      error_ += std::string(" (") + GifErrorString(file_->gif->Error) + ")";
  }
  return false;
}

bool GifWriter::Write(const Picture& picture, int64_t intervals, const ChangedRows& changed) {
  if (!file_->gif || !error_.empty()) return false;
  // Delays from the running total, so that 30 frames a second do not drift.
  auto centis = [&](int64_t n) {
    return std::llround(static_cast<double>(n) * 100 / options_.fps);
  };
  int64_t delay = centis(intervals_ + intervals) - centis(intervals_);
  intervals_ += intervals;
  const int first = static_cast<int>(std::min<int64_t>(delay, kMaxDelay));
  if (!PutFrame(picture, changed, first)) return false;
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

bool GifWriter::PutImage(int x, int y, int w, int h, int centiseconds, int transparent) {
  GifFileType* gif = file_->gif;
  codes_.clear();
  lzw_.Encode(indices_.data(), static_cast<size_t>(w) * h, codes_);
  if (!PutControl(gif, centiseconds, transparent) ||
      EGifPutImageDesc(gif, x, y, w, h, false, nullptr) != GIF_OK) {
    return Fail("write error");
  }
  // The codes as giflib's own compressor would write them, from ours: the
  // same stream, without a hash lookup per pixel.
  bool ok = true;
  for (size_t at = 0; ok && at < codes_.size(); at += codes_[at] + 1u) {
    ok = (at == 0 ? EGifPutCode(gif, 4, &codes_[at]) : EGifPutCodeNext(gif, &codes_[at])) == GIF_OK;
  }
  if (!ok || EGifPutCodeNext(gif, nullptr) != GIF_OK) return Fail("write error");
  return true;
}

bool GifWriter::PutDelay(int x, int y, int centiseconds) {
  indices_.assign(1, previous_[static_cast<size_t>(y) * kWidth + x] & 15);
  return PutImage(x, y, 1, 1, centiseconds, NO_TRANSPARENT_COLOR);
}

namespace {

// The first and last column where two rows differ; first > last if nowhere.
std::pair<int, int> Differing(const uint8_t* a, const uint8_t* b) {
  if (std::memcmp(a, b, kWidth) == 0) return {kWidth, -1};
  int first = 0, last = kWidth - 1;
  while (first + 8 <= kWidth && std::memcmp(a + first, b + first, 8) == 0) first += 8;
  while (a[first] == b[first]) ++first;
  while (last - 8 >= first && std::memcmp(a + last - 7, b + last - 7, 8) == 0) last -= 8;
  while (a[last] == b[last]) --last;
  return {first, last};
}

// The colours of the pixels of now that differ from before, as bits.
unsigned ChangedColours(const uint8_t* now, const uint8_t* before, int n) {
  // A table, not a branch and a shift per pixel; entry 16 takes the pixels
  // that did not change.
  std::array<uint8_t, 17> seen{};
  for (int x = 0; x < n; x += 8) {
    const int k = std::min(8, n - x);
    if (k == 8 && std::memcmp(now + x, before + x, 8) == 0) continue;
    for (int i = x; i < x + k; ++i) seen[now[i] != before[i] ? now[i] & 15 : 16] = 1;
  }
  unsigned used = 0;
  for (unsigned c = 0; c < 16; ++c) used |= static_cast<unsigned>(seen[c]) << c;
  return used;
}

// One row of the image: the pixels of now, those equal to before as same.
// One plain loop, which the compiler turns into vector code.
void ImageRow(const uint8_t* now, const uint8_t* before, int n, uint8_t same, uint8_t* out) {
  for (int i = 0; i < n; ++i) {
    out[i] = now[i] == before[i] ? same : static_cast<uint8_t>(now[i] & 15);
  }
}

}  // namespace

bool GifWriter::PutFrame(const Picture& picture, const ChangedRows& changed, int centiseconds) {
  if (!have_previous_) {
    indices_.resize(picture.size());
    std::transform(picture.begin(), picture.end(), indices_.begin(),
                   [](uint8_t c) { return static_cast<uint8_t>(c & 15); });
    previous_ = picture;
    have_previous_ = true;
    return PutImage(0, 0, kWidth, kHeight, centiseconds, NO_TRANSPARENT_COLOR);
  }
  // The rectangle around every pixel that differs from the frame before,
  // and the colours those pixels take.
  int x1 = kWidth, y1 = kHeight, x2 = -1, y2 = -1;
  unsigned used = 0;
  std::array<std::pair<int, int>, kHeight> spans;
  for (int y = 0; y < kHeight; ++y) {
    const size_t row = static_cast<size_t>(y) * kWidth;
    spans[y] = changed[static_cast<size_t>(y)]
                   ? Differing(picture.data() + row, previous_.data() + row)
                   : std::pair<int, int>{kWidth, -1};
    const auto [first, last] = spans[y];
    if (first > last) continue;
    y1 = std::min(y1, y);
    y2 = y;
    x1 = std::min(x1, first);
    x2 = std::max(x2, last);
    used |= ChangedColours(picture.data() + row + first, previous_.data() + row + first,
                           last - first + 1);
  }
  if (x2 < 0) return PutDelay(0, 0, centiseconds);
  // A colour none of them takes stands for "unchanged"; with all sixteen
  // taken, the rectangle is written as it is.
  int transparent = NO_TRANSPARENT_COLOR;
  for (int c = 0; c < 16 && transparent == NO_TRANSPARENT_COLOR; ++c) {
    if (!(used & (1u << c))) transparent = c;
  }
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  indices_.resize(static_cast<size_t>(w) * h);
  uint8_t* out = indices_.data();
  for (int y = y1; y <= y2; ++y, out += w) {
    const size_t row = static_cast<size_t>(y) * kWidth + x1;
    if (transparent == NO_TRANSPARENT_COLOR) {
      for (int i = 0; i < w; ++i) out[i] = picture[row + i] & 15;
      continue;
    }
    const uint8_t same = static_cast<uint8_t>(transparent);
    const auto [first, last] = spans[y];
    if (first > last) {
      std::memset(out, same, static_cast<size_t>(w));
      continue;
    }
    std::memset(out, same, static_cast<size_t>(first - x1));
    ImageRow(picture.data() + row + (first - x1), previous_.data() + row + (first - x1),
             last - first + 1, same, out + (first - x1));
    std::memset(out + (last - x1) + 1, same, static_cast<size_t>(x2 - last));
  }
  for (int y = y1; y <= y2; ++y) {
    const auto [first, last] = spans[y];
    if (first > last) continue;
    const size_t at = static_cast<size_t>(y) * kWidth + first;
    std::memcpy(previous_.data() + at, picture.data() + at, static_cast<size_t>(last - first + 1));
  }
  return PutImage(x1, y1, w, h, centiseconds, transparent);
}

bool GifWriter::Close(std::string* error) {
  if (!file_->gif) return error_.empty();
  int code = 0;
  // giflib frees the file whether or not its end was written.
  bool closed = EGifCloseFile(std::exchange(file_->gif, nullptr), &code) == GIF_OK;
  closed = file_->Flush() && closed;
  if (::close(std::exchange(file_->fd, -1)) != 0 && !file_->write_errno) {
    file_->write_errno = errno;
    closed = false;
  }
  if (!closed && error_.empty()) {
    error_ = "cannot write " + file_->path + ": " +
             (file_->write_errno ? ErrnoText(file_->write_errno) : GifErrorString(code));
  }
  if (error_.empty()) {
    std::error_code ec;
    std::filesystem::rename(file_->partial, file_->path, ec);
    if (ec) {
      error_ = "cannot write " + file_->path + ": " + ErrnoText(ec.value());
    } else {
      file_->partial.clear();
    }
  }
  if (!error_.empty() && error) *error = error_;
  return error_.empty();
}

}  // namespace quavis
