/*
 * Turns the name of a recording into a format, opens the sink that writes that format and feeds it
 * the screens through a FrameTiming. CheckRecordTarget does the checks and creates no target;
 * Start runs it again before it opens anything, so a Recording that exists has both its sink and
 * its timing. Screens then go from Show to timing_, and Finish ends timing_ before it closes the
 * sink.
 */
#include "record/recording.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

#include "common/failure.h"
#include "common/writable.h"
#include "record/ffmpeg_pipe.h"
#include "record/gif_writer.h"
#include "record/png_sequence.h"

namespace quavis {

namespace fs = std::filesystem;

namespace {

bool CanWriteIn(const fs::path& dir, const std::string& path, std::string* error) {
  const auto failure = CheckCanMakeIn(dir, path);
  if (failure) *error = failure->text;
  return !failure;
}

std::optional<RecordFormat> CheckDirectory(const std::string& path, std::string* error) {
  std::error_code ec;
  const fs::path dir = fs::path(path).parent_path();  // "out/" has parent "out"
  if (fs::exists(dir, ec)) {
    if (!fs::is_directory(dir, ec)) {
      *error = "cannot write " + path + ": not a directory";
      return std::nullopt;
    }
    // Frames of an earlier recording would mix with this one's.
    if (!fs::is_empty(dir, ec)) {
      *error = "cannot write " + path + ": the directory is not empty";
      return std::nullopt;
    }
    if (!CanWriteIn(dir, path, error)) return std::nullopt;
    return RecordFormat::kPngSequence;
  }
  // The directory does not exist yet, so the one it will be made in has to be writable: "a" for
  // "a/b/", and the current directory for "out/", whose "out" has no parent.
  const fs::path parent = dir.has_parent_path() ? dir.parent_path() : ".";
  if (!CanWriteIn(parent, path, error)) return std::nullopt;
  return RecordFormat::kPngSequence;
}

}  // namespace

std::optional<RecordFormat> CheckRecordTarget(const std::string& path, std::string* error) {
  if (path.empty()) {
    *error = "--record needs a file name";
    return std::nullopt;
  }
  // The slash decides before the extension does: "shots.gif/" is a directory of PNG files.
  if (path.back() == '/') return CheckDirectory(path, error);
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  RecordFormat format;
  if (ext == ".gif") {
    format = RecordFormat::kGif;
  } else if (ext == ".mp4") {
    format = RecordFormat::kMp4;
  } else if (ext == ".webm") {
    format = RecordFormat::kWebm;
  } else {
    *error = "--record " + path + ": unknown format (.gif, .mp4, .webm, or DIR/ for PNG files)";
    return std::nullopt;
  }
  // The file is made beside its name first, so the directory must be writable.
  if (const auto failure = CheckWritable(path, WriteBy::kRename)) {
    *error = failure->text;
    return std::nullopt;
  }
  // GIF is written in this process through giflib; the video formats need the external program, so
  // its absence is told here and not after the run has begun.
  if (format != RecordFormat::kGif && !FindFfmpeg(path, error)) return std::nullopt;
  return format;
}

namespace {

// The writer of the format; nothing, with the reason, when it cannot start.
std::unique_ptr<FrameSink> OpenSink(RecordFormat format, const RecordOptions& options,
                                    std::string* error) {
  switch (format) {
    case RecordFormat::kGif:
      return GifWriter::Create(options.path, {options.fps, options.loops}, error);
    case RecordFormat::kMp4:
    case RecordFormat::kWebm:
      return FfmpegPipe::Start(
          options.path, format == RecordFormat::kMp4 ? VideoFormat::kMp4 : VideoFormat::kWebm,
          options.fps, error);
    case RecordFormat::kPngSequence:
      break;
  }
  const fs::path dir = fs::path(options.path).parent_path();
  std::error_code ec;
  // A directory that exists already sets no error. Just the last level is made, so for "a/b/" the
  // directory "a" must be there.
  fs::create_directory(dir, ec);
  if (ec) {
    if (error) *error = "cannot record " + options.path + ": " + ErrnoText(ec.value());
    return nullptr;
  }
  return std::make_unique<PngSequence>(dir);
}

}  // namespace

std::unique_ptr<Recording> Recording::Start(const RecordOptions& options, std::string* error) {
  const auto format = CheckRecordTarget(options.path, error);
  if (!format) return nullptr;
  std::unique_ptr<Recording> r(new Recording(options));
  r->sink_ = OpenSink(*format, options, error);
  if (!r->sink_) return nullptr;
  // The timing gets the sink by reference, so sink_ must be set first. It is also declared before
  // timing_ in the class and therefore outlives it.
  r->timing_ =
      std::make_unique<FrameTiming>(FrameTimingOptions{options.fps, options.speed}, *r->sink_);
  return r;
}

Recording::Recording(const RecordOptions& options) : options_(options) {}
Recording::~Recording() = default;

void Recording::Show(double t, const uint8_t* pixels) { timing_->Show(t, pixels); }

double Recording::seconds() const {
  // 25 intervals at 10 frames a second are 2.5 seconds.
  return timing_ ? static_cast<double>(timing_->intervals_written()) / options_.fps : 0;
}

bool Recording::Finish(double t, std::string* error) {
  if (finished_) return true;
  finished_ = true;
  // This must come before Close: a closed sink such as GifWriter refuses further pictures.
  timing_->Finish(t);
  std::string why;
  const bool ok = sink_->Close(&why);
  if (!ok && error) *error = why;
  return ok;
}

}  // namespace quavis
