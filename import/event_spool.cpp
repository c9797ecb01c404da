/*
 * Appends events to one growing sequence of bytes and reads back those of one month. The first
 * flushed_ bytes are in the file and the rest in buffer_, so the offsets in runs_ stay valid when
 * Flush moves bytes from memory to disk. Add notes where each record lies, and Read follows those
 * runs across both parts. The file is made at the first flush, so a small import makes none.
 */
#include "import/event_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/eventfile.h"

namespace quavis {

namespace {

// Events stay in memory up to this much, and go to the file in blocks of it.
constexpr size_t kBlock = 8 << 20;
// Stands for no revision time; millisecond counts of the years 0 to 9999 stay far above it.
constexpr int64_t kNoUpdate = std::numeric_limits<int64_t>::min();

// The fixed part of a record; ids and line are the byte lengths of the two texts that follow it,
// in that order.
struct Head {
  int64_t origin_ms, updated_ms, number;
  uint32_t ids, line;
};

int OpenUnnamed(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These errors are taken to mean that O_TMPFILE is not supported here; others are returned. The
  // named file is unlinked at once, and its space is freed when the descriptor closes.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = (dir / "spool-XXXXXX").string();
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

}  // namespace

EventSpool::~EventSpool() {
  if (fd_ >= 0) ::close(fd_);
}

bool EventSpool::Add(int calendar_month, const SpooledEvent& e, std::string* error) {
  const Head head{e.event.origin_ms, e.event.updated_ms.value_or(kNoUpdate), e.number,
                  static_cast<uint32_t>(e.event.ids.size()),
                  static_cast<uint32_t>(e.event.line.size())};
  const uint64_t at = flushed_ + buffer_.size();
  buffer_.append(reinterpret_cast<const char*>(&head), sizeof head);
  buffer_ += e.event.ids;
  buffer_ += e.event.line;
  const uint64_t length = flushed_ + buffer_.size() - at;
  auto& runs = runs_[calendar_month];
  // A record that starts where the month's last run ends extends it: after the run (0, 100), a
  // record of 50 bytes at 100 gives (0, 150).
  if (!runs.empty() && runs.back().first + runs.back().second == at) {
    runs.back().second += length;
  } else {
    runs.emplace_back(at, length);
  }
  return buffer_.size() < kBlock || Flush(error);
}

bool EventSpool::Flush(std::string* error) {
  // The signal is ignored for the whole process, so that a write past the file size limit fails
  // with an error instead of ending the import.
  [[maybe_unused]] static const bool size_limit_ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  if (fd_ < 0) {
    fd_ = OpenUnnamed(dir_);
    if (fd_ < 0) {
      std::error_code ec;
      fd_ = OpenUnnamed(std::filesystem::temp_directory_path(ec));
    }
    if (fd_ < 0) {
      *error = FileErrorText(errno) + ": a spool file in " + dir_.string();
      return false;
    }
  }
  for (size_t done = 0; done < buffer_.size();) {
    const ssize_t n = ::pwrite(fd_, buffer_.data() + done, buffer_.size() - done,
                               static_cast<off_t>(flushed_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = FileErrorText(n < 0 ? errno : ENOSPC) + ": the import's spool file";
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Moved on only after every byte is written, since Read takes whatever lies below flushed_ from
  // the file.
  flushed_ += buffer_.size();
  buffer_.clear();
  return true;
}

std::vector<int> EventSpool::months() const {
  std::vector<int> months;
  for (const auto& [month, runs] : runs_) months.push_back(month);
  return months;
}

bool EventSpool::Read(int calendar_month, std::vector<SpooledEvent>& events, std::string* error) {
  events.clear();
  const auto found = runs_.find(calendar_month);
  if (found == runs_.end()) return true;
  std::string bytes;
  for (const auto& [at, length] : found->second) {
    bytes.resize(static_cast<size_t>(length));
    // The part still in memory.
    const uint64_t on_disk = at < flushed_ ? std::min(length, flushed_ - at) : 0;
    // With flushed_ at 1000, a run of 300 bytes at 900 has 100 on disk and takes the other 200
    // from buffer_ at 900 + 100 - 1000 = 0.
    if (on_disk < length) {
      std::memcpy(bytes.data() + on_disk, buffer_.data() + (at + on_disk - flushed_),
                  static_cast<size_t>(length - on_disk));
    }
    for (size_t done = 0; done < on_disk;) {
      const ssize_t n = ::pread(fd_, bytes.data() + done, static_cast<size_t>(on_disk) - done,
                                static_cast<off_t>(at + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        *error = FileErrorText(n < 0 ? errno : EIO) + ": the import's spool file";
        return false;
      }
      done += static_cast<size_t>(n);
    }
    for (size_t pos = 0; pos + sizeof(Head) <= bytes.size();) {
      Head head;
      // Records follow texts of any length and so are not aligned; the head is copied out rather
      // than read in place.
      std::memcpy(&head, bytes.data() + pos, sizeof head);
      pos += sizeof head;
      SpooledEvent e;
      e.number = static_cast<long>(head.number);
      e.event.origin_ms = head.origin_ms;
      if (head.updated_ms != kNoUpdate) e.event.updated_ms = head.updated_ms;
      e.event.ids.assign(bytes, pos, head.ids);
      pos += head.ids;
      e.event.line.assign(bytes, pos, head.line);
      pos += head.line;
      events.push_back(std::move(e));
    }
  }
  return true;
}

}  // namespace quavis
