/*
 * Records video by sending raw RGB frames through a pipe to an ffmpeg child process, which encodes
 * them into a .partial file beside the wanted path. Start creates the files and spawns the child,
 * Write converts and sends each picture, and Close ends the stream, waits for the child and
 * renames the result into place. The first error is kept in error_ and makes later writes fail. An
 * object destroyed without Close kills the child and removes the partial file.
 */
#include "record/ffmpeg_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/failure.h"
#include "common/frame.h"
#include "common/palette.h"
#include "common/whole_file.h"

extern char** environ;

namespace quavis {

std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    // An empty entry means the current directory. For "/usr/bin::/bin" the loop tries /usr/bin,
    // then ".", then /bin; the last end is dirs.size(), which moves start past it and ends the
    // loop.
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> FindFfmpeg(const std::string& path, std::string* error) {
  auto ffmpeg = FindProgram("ffmpeg");
  if (!ffmpeg && error) {
    *error = "cannot record " + path + ": no ffmpeg program (Debian package ffmpeg)";
  }
  return ffmpeg;
}

namespace {

// ffmpeg's command line: raw RGB screens on its standard input, doubled,
// encoded into out. The name goes behind "file:" and after the format is
// named, so no name can be read as an option, a protocol or a device.
std::vector<std::string> FfmpegArguments(const std::string& ffmpeg, VideoFormat format, double fps,
                                         const std::string& out) {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%g", fps);
  const std::string size = std::to_string(Frame::kWidth) + "x" + std::to_string(Frame::kHeight);
  const std::string doubled = "scale=" + std::to_string(2 * Frame::kWidth) + ":" +
                              std::to_string(2 * Frame::kHeight) + ":flags=neighbor";
  // What stands before -i describes the input: raw video has no header, so ffmpeg must be told the
  // pixel format, size and rate.
  std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin",
                                   "-f",   "rawvideo",     "-pix_fmt",  "rgb24", "-video_size",
                                   size,   "-framerate",   rate,        "-i",    "pipe:0",
                                   "-vf",  doubled};
  if (format == VideoFormat::kMp4) {
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt",
                             "yuv420p", "-movflags", "+faststart", "-f", "mp4"});
  } else {
    args.insert(args.end(),
                {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
                 "-b:v", "0", "-crf", "30", "-pix_fmt", "yuv420p", "-f", "webm"});
  }
  // OpenFiles has already created the output, and without -y ffmpeg would refuse to overwrite it.
  args.insert(args.end(), {"-y", "file:" + out});
  return args;
}

// Starts args with in as its standard input and log (or nothing) as its
// standard error, in a process group of its own: Ctrl-C in the terminal is
// ours to handle, and the video is finished by closing the pipe. Returns 0
// or the errno value of the failure.
int Spawn(std::vector<std::string> args, int in, int log, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (log >= 0) {
    posix_spawn_file_actions_adddup2(&actions, log, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, and Start ignores SIGPIPE before it calls Spawn;
  // the child gets the default back.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc;
}

}  // namespace

bool FfmpegPipe::OpenFiles(std::string* error) {
  // Made here, before the program runs, so that a place ffmpeg could not
  // write is known at once, whoever runs it; ffmpeg then writes over it.
  const int out = ::open(partial_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    if (error) *error = "cannot record " + path_ + ": " + ErrnoText(errno);
    return false;
  }
  ::close(out);
  char log_name[] = "/tmp/quavis-ffmpeg-XXXXXX";
  // Recording goes on without a log: log_ stays -1, Spawn sends the messages to /dev/null and
  // LastLogLine returns an empty text. The unlinked file lives until its descriptors are closed.
  log_ = ::mkostemp(log_name, O_CLOEXEC);
  if (log_ >= 0) ::unlink(log_name);
  return true;
}

std::unique_ptr<FfmpegPipe> FfmpegPipe::Start(const std::string& path, VideoFormat format,
                                              double fps, std::string* error) {
  const auto ffmpeg = FindFfmpeg(path, error);
  if (!ffmpeg) return nullptr;
  std::unique_ptr<FfmpegPipe> pipe(new FfmpegPipe);
  pipe->path_ = path;
  pipe->partial_ = path + ".partial";
  if (!pipe->OpenFiles(error)) return nullptr;
  // A write to an ffmpeg that has stopped fails with EPIPE instead of
  // ending the program that is being recorded.
  ::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  // Close-on-exec matters for the write end: a copy held by ffmpeg itself would keep its input
  // from ending. Spawn's dup2 gives the child the read end without that flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    if (error) *error = "cannot record " + path + ": " + ErrnoText(errno);
    return nullptr;
  }
  pid_t pid = -1;
  const int rc =
      Spawn(FfmpegArguments(*ffmpeg, format, fps, pipe->partial_), fds[0], pipe->log_, &pid);
  ::close(fds[0]);
  // The parent has given up the read end by now, so once ffmpeg exits, a write fails instead of
  // blocking on a full pipe.
  if (rc != 0) {
    ::close(fds[1]);
    if (error)
      *error = "cannot record " + path + ": cannot start " + *ffmpeg + ": " + ErrnoText(rc);
    return nullptr;
  }
  pipe->pid_ = pid;
  pipe->fd_ = fds[1];
  return pipe;
}

// After Close, pid_ is -1 and partial_ is empty, so closing the log is all that is left to do.
FfmpegPipe::~FfmpegPipe() {
  if (log_ >= 0) ::close(log_);
  if (pid_ > 0) {
    // Not closed: the video is abandoned.
    ::kill(pid_, SIGKILL);
    if (fd_ >= 0) ::close(fd_);
    ::waitpid(pid_, nullptr, 0);
  }
  if (!partial_.empty()) std::remove(partial_.c_str());
}

std::string FfmpegPipe::LastLogLine() const {
  if (log_ < 0) return "";
  std::string text;
  char buf[4096];
  ssize_t n;
  // ffmpeg's writes moved the file offset that both processes share, so a plain read would start
  // at the end; pread takes its own offset.
  for (off_t at = 0; (n = ::pread(log_, buf, sizeof buf, at)) > 0; at += n) text.append(buf, n);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  const size_t start = text.find_last_of("\r\n");
  return start == std::string::npos ? text : text.substr(start + 1);
}

bool FfmpegPipe::WriteAll(const void* data, size_t n) {
  if (quavis::WriteAll(fd_, {static_cast<const char*>(data), n})) return true;
  error_ = "cannot record " + path_ + ": ffmpeg stopped reading (" + ErrnoText(errno) + ")";
  return false;
}

bool FfmpegPipe::Write(const Picture& picture, int64_t intervals, const ChangedRows&) {
  if (fd_ < 0 || !error_.empty()) return false;
  for (size_t i = 0; i < picture.size(); ++i) {
    const uint32_t c = kPalette[picture[i] & 15];
    rgb_[3 * i] = static_cast<uint8_t>(c >> 16);
    rgb_[3 * i + 1] = static_cast<uint8_t>(c >> 8);
    rgb_[3 * i + 2] = static_cast<uint8_t>(c);
  }
  // Raw video cannot say how long a frame lasts, so it is repeated in full: 3 intervals send
  // 921600 bytes three times. The changed rows are of no use here for the same reason.
  for (int64_t k = 0; k < intervals; ++k) {
    if (!WriteAll(rgb_.data(), rgb_.size())) return false;
  }
  return true;
}

bool FfmpegPipe::Close(std::string* error) {
  // A second Close lands here and repeats the first one's outcome.
  if (pid_ <= 0) {
    if (error) *error = error_;
    return error_.empty();
  }
  ::close(fd_);
  // The pipe is closed before the wait because end of input is what lets ffmpeg finish; the other
  // order would hang. The -1 makes later writes fail.
  fd_ = -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (error_.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    // Death by a signal is reported the way a shell does, as 128 plus its number: signal 9 gives
    // 137.
    error_ = "cannot record " + path_ + ": ffmpeg failed (status " +
             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) + ")";
  }
  if (!error_.empty()) {
    // The child has been waited for, so its log is complete. A failed write gets ffmpeg's own
    // reason added as well.
    const std::string said = LastLogLine();
    if (!said.empty()) error_ += ": " + said;
  }
  std::error_code ec;
  if (error_.empty()) {
    // Both names are in the same directory, so the rename puts the finished video at path_ in one
    // step, replacing an older one.
    std::filesystem::rename(partial_, path_, ec);
    if (ec) error_ = "cannot write " + path_ + ": " + ErrnoText(ec.value());
  }
  if (error_.empty()) partial_.clear();
  if (!error_.empty()) {
    std::filesystem::remove(partial_, ec);
    partial_.clear();
  }
  if (error) *error = error_;
  return error_.empty();
}

}  // namespace quavis
