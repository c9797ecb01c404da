// The record writer: appends that never leave a record unreadable.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "common/eventfile.h"
#include "common/file_lock.h"
#include "common/numform.h"
#include "common/whole_file.h"

namespace quavis {

namespace {

constexpr char kCtrlZ = 26;
// kOnClose writes its records in blocks of about this size.
constexpr size_t kBlock = 1 << 16;

// What a reader skips between records.
bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// What ends a number item in the file. A record's last number that runs
// into the end of the file (or a Ctrl-Z) may have been cut inside: every
// record written ends in a blank and CR LF.
bool EndsNumber(char c) { return IsBlank(c) || c == ','; }

// A text item that the reader would not give back as written, or that
// would change how it reads the items after it.
bool SafeText(std::string_view text) {
  return text.size() <= 255 && text.find_first_of("\",\r\n\x1a") == std::string_view::npos;
}

bool ReadAt(int fd, off_t at, char* into, size_t n) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, into, n, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    at += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Whether n bytes of a at a_at are those of b at b_at.
bool SameBytes(int a, off_t a_at, int b, off_t b_at, off_t n) {
  char x[1 << 12], y[1 << 12];
  for (off_t done = 0; done < n;) {
    const size_t part = static_cast<size_t>(std::min<off_t>(sizeof x, n - done));
    if (!ReadAt(a, a_at + done, x, part) || !ReadAt(b, b_at + done, y, part) ||
        std::memcmp(x, y, part) != 0) {
      return false;
    }
    done += static_cast<off_t>(part);
  }
  return true;
}

}  // namespace

std::string FormatEventRecord(const EventOut& event) {
  std::string line;
  line.reserve(48);
  line.append(event.day);
  line += ',';
  line.append(event.time);
  line += ',';
  line += event.magnitude ? FormatNumber(*event.magnitude) : std::string(" ? ");
  line += FormatNumber(event.longitude);
  line += FormatNumber(event.latitude);
  line += "\r\n";
  return line;
}

std::string FileErrorText(int errno_value) {
  switch (errno_value) {
    case ENOENT:
    case ENOTDIR:
      return "Path not found";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return "Path/File access error";
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return "Bad file name";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // a file size limit is a full disk for this file
      return "Disk full";
    case EMFILE:
    case ENFILE:
      return "Too many files";
    default:
      return ErrnoText(errno_value);
  }
}

std::optional<EventWriter> EventWriter::Open(const std::filesystem::path& path, Failure* failure,
                                             Sync sync, std::function<void()> waiting) {
  const auto fail = [&](int errno_value, std::string text) {
    if (failure) *failure = {Failure::Kind::kFile, errno_value, std::move(text)};
    return std::nullopt;
  };
  // A size limit must fail the write (EFBIG), not end the process halfway
  // through a record. The programs set this at start; this is for callers
  // that do not start through RunMain.
  [[maybe_unused]] static const bool size_limit_ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  if (path.empty() || path.filename().empty()) return fail(EINVAL, "Bad file name");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return fail(errno, FileErrorText(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(0, "Path/File access error");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  EventWriter writer(fd, path, sync, std::move(waiting));
  {
    const FileLock between_writes = FileLock::Shared(fd, writer.waiting_);
    writer.size_ = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    std::string error;
    if (!writer.FindReadableEnd(0, &error)) return fail(0, error);
  }
  return writer;
}

EventWriter::EventWriter(int fd, std::filesystem::path path, Sync sync,
                         std::function<void()> waiting)
    : fd_(fd), path_(std::move(path)), sync_(sync), waiting_(std::move(waiting)) {}

// Closing a writer that holds no file does nothing, so the move is the assignment.
EventWriter::EventWriter(EventWriter&& other) noexcept { *this = std::move(other); }

EventWriter& EventWriter::operator=(EventWriter&& other) noexcept {
  if (this != &other) {
    Close(nullptr);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    sync_ = other.sync_;
    size_ = other.size_;
    end_ = other.end_;
    mend_ = std::move(other.mend_);
    unreadable_tail_ = other.unreadable_tail_;
    tail_kept_ = other.tail_kept_;
    set_aside_ = other.set_aside_;
    waiting_ = std::move(other.waiting_);
    records_ = other.records_;
    buffered_ = other.buffered_;
    pending_ = std::move(other.pending_);
  }
  return *this;
}

EventWriter::~EventWriter() { Close(nullptr); }

std::filesystem::path EventWriter::side_file() const {
  std::filesystem::path side = path_;
  side += ".bad";
  return side;
}

// Reads the file as the viewer does to find where its last whole record
// ends, and decides what the first write must do there.
bool EventWriter::FindReadableEnd(off_t from, std::string* error) {
  end_ = size_;
  mend_.clear();
  unreadable_tail_ = tail_kept_ = false;
  if (size_ == 0) return true;
  const auto fail = [&] {
    if (error) *error = FileErrorText(errno ? errno : EIO);
    return false;
  };
  off_t last = from, start = from;
  {
    EventReader reader = EventReader::OfRange(fd_, from, size_);
    EventRecord record;
    while (reader.Next(record) == ReadResult::kRecord) {
      start = last;
      last = static_cast<off_t>(reader.offset());
    }
  }
  if (last > from) {
    char after = 0;
    if (!ReadAt(fd_, last - 1, &after, 1)) return fail();
    if (!EndsNumber(after)) {
      unreadable_tail_ = true;
      last = start;
    }
  }

  // What follows the last record: blanks, Ctrl-Z, or bytes no reader reaches.
  off_t first_z = -1;
  char chunk[4096];
  for (off_t at = last; at < size_ && !unreadable_tail_;) {
    const size_t n = static_cast<size_t>(std::min<off_t>(sizeof chunk, size_ - at));
    if (!ReadAt(fd_, at, chunk, n)) return fail();
    for (size_t i = 0; i < n && !unreadable_tail_; ++i) {
      if (chunk[i] == kCtrlZ) {
        if (first_z < 0) first_z = at + static_cast<off_t>(i);
      } else if (!IsBlank(chunk[i])) {
        unreadable_tail_ = true;
      }
    }
    at += static_cast<off_t>(n);
  }
  if (unreadable_tail_) {
    end_ = last;
  } else if (first_z >= 0) {
    end_ = first_z;
  }
  if (end_ == 0) return true;
  char before = 0;
  if (!ReadAt(fd_, end_ - 1, &before, 1)) return fail();
  if (before != '\n') mend_ = before == '\r' ? "\n" : "\r\n";
  return true;
}

// Copies the bytes after the last record to the side file, synced, before
// the first write may cut them off.
bool EventWriter::SetTailAside(std::string* error) {
  const std::filesystem::path side = side_file();
  const int out = ::open(side.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) {
    if (error) *error = FileErrorText(errno);
    return false;
  }
  const off_t old_size = ::lseek(out, 0, SEEK_END);
  // A write that failed after the tail went aside left it in the file too:
  // the next attempt finds it already kept.
  if (old_size >= size_ - end_ &&
      SameBytes(fd_, end_, out, old_size - (size_ - end_), size_ - end_)) {
    ::close(out);
    tail_kept_ = set_aside_ = true;
    return true;
  }
  bool ok = old_size >= 0;
  char chunk[1 << 14];
  for (off_t at = end_; ok && at < size_;) {
    const size_t n = static_cast<size_t>(std::min<off_t>(sizeof chunk, size_ - at));
    ok = ReadAt(fd_, at, chunk, n) && WriteAllAt(out, old_size + (at - end_), {chunk, n});
    at += static_cast<off_t>(n);
  }
  ok = ok && ::fsync(out) == 0;
  const int saved = errno;
  if (!ok && old_size >= 0) [[maybe_unused]]
    const int undone = ::ftruncate(out, old_size);
  ::close(out);
  if (!ok) {
    if (error) *error = FileErrorText(saved ? saved : EIO);
    return false;
  }
  tail_kept_ = set_aside_ = true;
  return true;
}

// Puts bytes at the offset and cuts the file after them; on failure the
// file is put back as it was, bytes written over included.
bool EventWriter::WriteAt(off_t at, std::string_view bytes, std::string* error) {
  std::string over;
  if (at < size_) {
    over.resize(static_cast<size_t>(std::min<off_t>(static_cast<off_t>(bytes.size()), size_ - at)));
    if (!ReadAt(fd_, at, over.data(), over.size())) {
      if (error) *error = FileErrorText(errno ? errno : EIO);
      return false;
    }
  }
  const off_t after = at + static_cast<off_t>(bytes.size());
  if (WriteAllAt(fd_, at, bytes) && (after >= size_ || ::ftruncate(fd_, after) == 0)) {
    size_ = after;
    return true;
  }
  const int saved = errno;
  [[maybe_unused]] const int cut = ::ftruncate(fd_, size_);
  [[maybe_unused]] const bool restored = WriteAllAt(fd_, at, over);
  if (error) *error = FileErrorText(saved);
  return false;
}

bool EventWriter::FollowOtherWriters(std::string* error) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    if (error) *error = FileErrorText(errno);
    return false;
  }
  if (st.st_size == size_) return true;
  // Writers take turns, so what others added after a clean end is read from
  // there: a month that several write at once is not read again whole for
  // each block.
  const bool appended = st.st_size > size_ && end_ == size_ && mend_.empty() && !unreadable_tail_;
  const off_t from = appended ? size_ : 0;
  size_ = st.st_size;
  return FindReadableEnd(from, error);
}

// An import replaces a month file whole, renaming a new file over it: the
// records go on in the file the name holds now, never into the old one.
bool EventWriter::FollowReplacement(FileLock& lock, std::string* error) {
  for (;;) {
    struct stat mine {
    }, named{};
    if (::fstat(fd_, &mine) != 0) {
      if (error) *error = FileErrorText(errno);
      return false;
    }
    if (::stat(path_.c_str(), &named) == 0 && named.st_ino == mine.st_ino &&
        named.st_dev == mine.st_dev) {
      return true;
    }
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
      if (error) *error = FileErrorText(errno);
      return false;
    }
    if (::fstat(fd, &named) != 0 || !S_ISREG(named.st_mode)) {
      ::close(fd);
      if (error) *error = "Path/File access error";
      return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    lock.Release();
    ::close(fd_);
    fd_ = fd;
    lock = FileLock::Exclusive(fd_, waiting_);
    // Read the new file from its start.
    size_ = end_ = 0;
    mend_.clear();
    unreadable_tail_ = false;
  }
}

bool EventWriter::Flush(bool sync, std::string* error) {
  if (pending_.empty()) {
    if (!sync || ::fsync(fd_) == 0) return true;
    if (error) *error = FileErrorText(errno);
    return false;
  }
  FileLock lock = FileLock::Exclusive(fd_, waiting_);
  bool ok = FollowReplacement(lock, error) && FollowOtherWriters(error);
  ok = ok && (!unreadable_tail_ || tail_kept_ || SetTailAside(error));
  const off_t old_end = end_, old_size = size_;
  // The mend goes out with the records, so it is on disk exactly when they are.
  bool written = ok && WriteAt(end_, mend_ + pending_, error);
  ok = written && (!sync || ::fsync(fd_) == 0);
  if (written && !ok) {
    if (error) *error = FileErrorText(errno);
    // Not known to be on disk: taken back, unless it replaced a tail.
    if (sync_ == Sync::kEachRecord && old_end == old_size && ::ftruncate(fd_, old_end) == 0) {
      size_ = old_end;
      written = false;
    }
  }
  if (written) {
    end_ += static_cast<off_t>(mend_.size() + pending_.size());
    mend_.clear();
    records_ += buffered_;
  }
  buffered_ = 0;
  pending_.clear();
  return ok;
}

bool EventWriter::Write(const EventOut& event, std::string* error) {
  if (fd_ < 0) {
    if (error) *error = "Bad file number";
    return false;
  }
  if (!SafeText(event.day) || !SafeText(event.time)) {
    if (error) *error = "Illegal function call";
    return false;
  }
  pending_ += FormatEventRecord(event);
  ++buffered_;
  if (sync_ == Sync::kOnClose && pending_.size() < kBlock) return true;
  return Flush(sync_ == Sync::kEachRecord, error);
}

bool EventWriter::Close(std::string* error) {
  if (fd_ < 0) return true;
  bool ok = Flush(true, error);
  // After a block that failed, the blocks before it still reach the disk.
  if (!ok) [[maybe_unused]]
    const int synced = ::fsync(fd_);
  if (::close(fd_) != 0 && ok) {
    if (error) *error = FileErrorText(errno);
    ok = false;
  }
  fd_ = -1;
  return ok;
}

}  // namespace quavis
