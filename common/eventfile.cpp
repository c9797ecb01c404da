#include "common/eventfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/numform.h"

namespace quavis {

namespace {

constexpr char kCtrlZ = 26;

bool IsNumberEnd(char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number item's text as a decimal number; text that does not begin with
// one reads as 0.
float ParseNumber(const char* b, const char* e) {
  const char* p = b;
  bool negative = false;
  if (p != e && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == e || !(IsDigit(*p) || *p == '.')) return 0;
  float value = 0;
  const auto r = std::from_chars(p, e, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for single precision: which one decides.
    std::string copy(p, static_cast<size_t>(e - p));
    const double d = std::strtod(copy.c_str(), nullptr);
    value = d > 1 ? FLT_MAX : 0;
  } else if (r.ec != std::errc()) {
    return 0;  // "." or ".e5"
  }
  return negative ? -value : value;
}

}  // namespace

// --- writing ---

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
      return "Disk full";
    case EMFILE:
    case ENFILE:
      return "Too many files";
    default:
      return std::strerror(errno_value);
  }
}

std::optional<EventWriter> EventWriter::Open(const std::filesystem::path& path, std::string* error,
                                             Sync sync) {
  if (path.empty() || path.filename().empty()) {
    if (error) *error = "Bad file name";
    return std::nullopt;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = FileErrorText(errno);
    return std::nullopt;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) *error = "Path/File access error";
    return std::nullopt;
  }
  return EventWriter(fd, sync);
}

EventWriter::EventWriter(EventWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      sync_(other.sync_),
      mended_(other.mended_),
      records_(other.records_),
      pending_(std::move(other.pending_)) {}

EventWriter& EventWriter::operator=(EventWriter&& other) noexcept {
  if (this != &other) {
    Close(nullptr);
    fd_ = std::exchange(other.fd_, -1);
    sync_ = other.sync_;
    mended_ = other.mended_;
    records_ = other.records_;
    pending_ = std::move(other.pending_);
  }
  return *this;
}

EventWriter::~EventWriter() { Close(nullptr); }

bool EventWriter::Mend(std::string* error) {
  mended_ = true;
  const off_t size = ::lseek(fd_, 0, SEEK_END);
  if (size <= 0) return true;
  char tail[512];
  const off_t from = size > static_cast<off_t>(sizeof tail) ? size - sizeof tail : 0;
  const ssize_t n = ::pread(fd_, tail, static_cast<size_t>(size - from), from);
  if (n <= 0) return true;  // unreadable tail: append as it is
  ssize_t keep = n;
  while (keep > 0 && tail[keep - 1] == kCtrlZ) --keep;
  if (keep < n && ::ftruncate(fd_, from + keep) != 0) {
    if (error) *error = FileErrorText(errno);
    return false;
  }
  if (from + keep == 0) return true;
  const char last = keep > 0 ? tail[keep - 1] : '\n';
  if (last == '\n') return true;
  pending_.insert(0, last == '\r' ? "\n" : "\r\n");
  return true;
}

bool EventWriter::WriteWhole(std::string_view bytes, std::string* error) {
  const off_t before = ::lseek(fd_, 0, SEEK_END);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int saved = n < 0 ? errno : ENOSPC;
      // Never leave part of a record behind.
      if (before >= 0) {
        [[maybe_unused]] const int undone = ::ftruncate(fd_, before);
      }
      if (error) *error = FileErrorText(saved);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool EventWriter::Flush(std::string* error) {
  if (pending_.empty()) return true;
  const bool ok = WriteWhole(pending_, error);
  pending_.clear();
  return ok;
}

bool EventWriter::Write(const EventOut& event, std::string* error) {
  if (fd_ < 0) {
    if (error) *error = "Bad file number";
    return false;
  }
  if (!mended_ && !Mend(error)) return false;
  pending_ += FormatEventRecord(event);
  if (sync_ == Sync::kOnClose) {
    ++records_;
    return pending_.size() < (1u << 16) || Flush(error);
  }
  if (!Flush(error)) return false;
  if (::fsync(fd_) != 0) {
    if (error) *error = FileErrorText(errno);
    return false;
  }
  ++records_;
  return true;
}

bool EventWriter::Close(std::string* error) {
  if (fd_ < 0) return true;
  bool ok = Flush(error);
  if (::fsync(fd_) != 0 && ok) {
    if (error) *error = FileErrorText(errno);
    ok = false;
  }
  if (::close(fd_) != 0 && ok) {
    if (error) *error = FileErrorText(errno);
    ok = false;
  }
  fd_ = -1;
  return ok;
}

// --- reading ---

EventReader::EventReader(int fd) : fd_(fd), buffer_(new char[kBufferSize]) {
  begin_ = pos_ = end_ = buffer_.get();
}

std::optional<EventReader> EventReader::Open(const std::filesystem::path& path,
                                             std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = errno == ENOENT ? "File not found" : FileErrorText(errno);
    return std::nullopt;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (error) *error = "Path/File access error";
    return std::nullopt;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return EventReader(fd);
}

EventReader::EventReader(EventReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      begin_(other.begin_),
      pos_(other.pos_),
      end_(other.end_),
      consumed_(other.consumed_),
      eof_(other.eof_) {
  other.begin_ = other.pos_ = other.end_ = nullptr;
  other.eof_ = true;
}

EventReader& EventReader::operator=(EventReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
    begin_ = other.begin_;
    pos_ = other.pos_;
    end_ = other.end_;
    consumed_ = other.consumed_;
    eof_ = other.eof_;
    other.begin_ = other.pos_ = other.end_ = nullptr;
    other.eof_ = true;
  }
  return *this;
}

EventReader::~EventReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool EventReader::Refill() {
  if (eof_) return false;
  consumed_ += static_cast<size_t>(end_ - begin_);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.get(), kBufferSize);
  } while (n < 0 && errno == EINTR);
  begin_ = pos_ = buffer_.get();
  end_ = begin_ + (n > 0 ? n : 0);
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  // Ctrl-Z ends the file like its physical end.
  if (const void* z = std::memchr(begin_, kCtrlZ, static_cast<size_t>(n))) {
    end_ = static_cast<const char*>(z);
    eof_ = true;
  }
  return pos_ != end_;
}

void EventReader::SkipSpaces() {
  while (Peek() == ' ') ++pos_;
}

void EventReader::EndItem() {
  SkipSpaces();
  const int c = Peek();
  if (c == ',') {
    ++pos_;
  } else if (c == '\r') {
    ++pos_;
    if (Peek() == '\n') ++pos_;
  } else if (c == '\n') {
    ++pos_;  // a line end written without its carriage return
  }
}

bool EventReader::ReadNumberItem(float& value, bool* unknown) {
  SkipSpaces();
  if (Peek() < 0) return false;
  const char* p = pos_;
  while (p != end_ && !IsNumberEnd(*p)) ++p;
  if (p != end_ || eof_) {
    value = ParseNumber(pos_, p);
    if (unknown) *unknown = p - pos_ == 1 && *pos_ == '?';
    pos_ = p;
  } else {
    // The item runs past the buffer: gather it (its head decides the value).
    char text[64];
    size_t n = 0;
    for (int c; (c = Peek()) >= 0 && !IsNumberEnd(static_cast<char>(c)); ++pos_) {
      if (n < sizeof text) text[n++] = static_cast<char>(c);
    }
    value = ParseNumber(text, text + n);
    if (unknown) *unknown = n == 1 && text[0] == '?';
  }
  EndItem();
  return true;
}

bool EventReader::ReadTextItem(std::array<char, kMaxText + 1>& store, std::string_view& text) {
  SkipSpaces();
  int c = Peek();
  if (c < 0) return false;
  size_t n = 0;
  if (c == '"') {
    ++pos_;
    while ((c = Peek()) >= 0 && c != '"') {
      if (n < kMaxText) store[n++] = static_cast<char>(c);
      ++pos_;
    }
    if (c == '"') ++pos_;
  } else {
    while ((c = Peek()) >= 0 && c != ',' && c != '\r' && c != '\n') {
      if (n < kMaxText) store[n++] = static_cast<char>(c);
      ++pos_;
    }
    while (n > 0 && store[n - 1] == ' ') --n;
  }
  text = std::string_view(store.data(), n);
  EndItem();
  return true;
}

bool EventReader::AtEnd() {
  for (int c; (c = Peek()) == ' ' || c == '\r' || c == '\n';) ++pos_;
  return Peek() < 0;
}

bool EventReader::ReadNumber(float& value) { return ReadNumberItem(value, nullptr); }

bool EventReader::ReadText(std::string_view& text) { return ReadTextItem(text_, text); }

ReadResult EventReader::Next(EventRecord& record) {
  if (AtEnd()) return ReadResult::kEnd;
  record = EventRecord{};
  if (!ReadTextItem(day_, record.day) || !ReadTextItem(time_, record.time) ||
      !ReadNumberItem(record.magnitude, &record.magnitude_unknown) ||
      !ReadNumberItem(record.longitude, nullptr) || !ReadNumberItem(record.latitude, nullptr)) {
    return ReadResult::kCutShort;
  }
  return ReadResult::kRecord;
}

}  // namespace quavis
