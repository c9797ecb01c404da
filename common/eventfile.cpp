/*
 * Turns an event file's bytes into records through one buffer filled by pread, which leaves the
 * descriptor's own offset alone. Next skips blanks, then tries to take the record from a single
 * buffered line; when that declines, it reads five items in turn through Peek, which calls Refill
 * when the buffer runs out. Both ways must agree on what an item is, since either may read a given
 * record. The writer relies on offset() to find where whole records end.
 */
#include "common/eventfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/decimal.h"
#include "common/file_lock.h"

namespace quavis {

namespace {

constexpr char kCtrlZ = 26;

bool IsNumberEnd(char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number item's text as a decimal number; text that does not begin with
// one reads as 0. The plain decimals of data files take the short way.
float ParseNumber(const char* b, const char* e, Decimal* decimal) {
  const Decimal d = ScanDecimal(b, e);
  if (decimal) *decimal = d;
  if (d.valid) return DecimalValue(d);
  const char* p = b;
  bool negative = false;
  // from_chars takes no plus, so the sign comes off here and returns at the end. The next check
  // also stops "inf" and "nan", which from_chars would accept.
  if (p != e && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == e || !(IsDigit(*p) || *p == '.')) return 0;
  float value = 0;
  const auto r = std::from_chars(p, e, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for single precision: which one decides.
    std::string copy(p, static_cast<size_t>(e - p));
    // from_chars leaves value alone when out of range, so strtod, which needs the terminated copy,
    // tells the size: 1e60 is above 1 and gives FLT_MAX, 1e-60 gives 0.
    const double d = std::strtod(copy.c_str(), nullptr);
    value = d > 1 ? FLT_MAX : 0;
  } else if (r.ec != std::errc()) {
    return 0;  // "." or ".e5"
  }
  return negative ? -value : value;
}

}  // namespace

// consumed_ starts at from, so offset() is a position in the file even for a range. Three equal
// pointers mean an empty buffer: the first Peek reads.
EventReader::EventReader(int fd, bool owned, off_t from, off_t to, std::size_t buffer_size)
    : fd_(fd),
      owned_(owned),
      next_(from),
      limit_(to),
      buffer_(new char[std::max<std::size_t>(buffer_size, 1)]),
      buffer_size_(std::max<std::size_t>(buffer_size, 1)),
      consumed_(static_cast<std::size_t>(from)) {
  begin_ = pos_ = end_ = buffer_.get();
}

std::optional<EventReader> EventReader::Open(const std::filesystem::path& path, std::string* error,
                                             std::size_t buffer_size) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // FileErrorText would call a missing file "Path not found".
    if (error) *error = errno == ENOENT ? "File not found" : FileErrorText(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool directory = S_ISDIR(st.st_mode);
    ::close(fd);
    if (error) *error = directory ? "Path/File access error" : "Not a file";
    return std::nullopt;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  {
    // Writers hold the lock through each block: its length between them ends a whole one.
    const FileLock between_writes = FileLock::Shared(fd);
    if (::fstat(fd, &st) != 0) st.st_size = 0;
  }
  return EventReader(fd, true, 0, st.st_size, buffer_size);
}

EventReader EventReader::OfRange(int fd, off_t from, off_t to, std::size_t buffer_size) {
  return EventReader(fd, false, from, to, buffer_size);
}

EventReader::EventReader(EventReader&& other) noexcept { *this = std::move(other); }

EventReader& EventReader::operator=(EventReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0 && owned_) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    owned_ = other.owned_;
    next_ = other.next_;
    limit_ = other.limit_;
    buffer_ = std::move(other.buffer_);
    buffer_size_ = other.buffer_size_;
    begin_ = other.begin_;
    pos_ = other.pos_;
    end_ = other.end_;
    consumed_ = other.consumed_;
    eof_ = other.eof_;
    // The heap buffer kept its address, so the copied pointers hold. The emptied reader's Peek
    // gives -1 without a read.
    other.begin_ = other.pos_ = other.end_ = nullptr;
    other.eof_ = true;
  }
  return *this;
}

EventReader::~EventReader() {
  if (fd_ >= 0 && owned_) ::close(fd_);
}

bool EventReader::Refill() {
  if (eof_) return false;
  // Peek calls this only with the buffer used up, so all of it counts as consumed. This must come
  // before begin_ and end_ change, or offset() would go wrong.
  consumed_ += static_cast<size_t>(end_ - begin_);
  const std::size_t want = static_cast<std::size_t>(
      std::clamp<off_t>(limit_ - next_, 0, static_cast<off_t>(buffer_size_)));
  ssize_t n = 0;
  while (want > 0 && (n = ::pread(fd_, buffer_.get(), want, next_)) < 0 && errno == EINTR) {
  }
  if (n > 0) next_ += n;
  begin_ = pos_ = buffer_.get();
  end_ = begin_ + (n > 0 ? n : 0);
  // Reaching limit_ makes want 0 and ends here; a pread error other than EINTR ends the file the
  // same way.
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  // Ctrl-Z ends the file like its physical end.
  if (const void* z = std::memchr(begin_, kCtrlZ, static_cast<size_t>(n))) {
    // The Ctrl-Z stays outside the range, so offset() halts on it; as the first byte read, it
    // leaves nothing to return.
    end_ = static_cast<const char*>(z);
    eof_ = true;
  }
  return pos_ != end_;
}

void EventReader::SkipSpaces() {
  while (Peek() == ' ') ++pos_;
}

// At most one separator goes: "5 ,6" leaves "6", while "5,,6" leaves ",6" and the next item is
// empty.
void EventReader::EndItem() {
  SkipSpaces();
  const int c = Peek();
  if (c == ',') {
    ++pos_;
  } else if (c == '\r') {
    ++pos_;
    // Peek may refill here, so a CR LF split between two buffers is still one line end.
    if (Peek() == '\n') ++pos_;
  } else if (c == '\n') {
    ++pos_;  // a line end written without its carriage return
  }
}

bool EventReader::ReadNumberItem(float& value, bool* unknown, Decimal* decimal) {
  SkipSpaces();
  if (Peek() < 0) return false;
  const char* p = pos_;
  while (p != end_ && !IsNumberEnd(*p)) ++p;
  // An item that stops at end_ is whole only if eof_ is set; otherwise its rest may come with the
  // next read, which overwrites this buffer.
  if (p != end_ || eof_) {
    value = ParseNumber(pos_, pos_ + std::min<size_t>(static_cast<size_t>(p - pos_), kMaxText),
                        decimal);
    if (unknown) *unknown = p - pos_ == 1 && *pos_ == '?';
    pos_ = p;
  } else {
    // The item runs past the buffer: gather it; the same head decides.
    char text[kMaxText];
    size_t n = 0;
    for (int c; (c = Peek()) >= 0 && !IsNumberEnd(static_cast<char>(c)); ++pos_) {
      if (n < sizeof text) text[n++] = static_cast<char>(c);
    }
    value = ParseNumber(text, text + n, decimal);
    if (unknown) *unknown = n == 1 && text[0] == '?';
  }
  EndItem();
  return true;
}

// The text is copied to store because a later item may refill the buffer; day and time therefore
// have stores of their own. A missing closing quote takes everything up to the file's end.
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

bool EventReader::ReadNumber(float& value) { return ReadNumberItem(value, nullptr, nullptr); }

bool EventReader::ReadText(std::string_view& text) { return ReadTextItem(text_, text); }

bool EventReader::ReadWholeLine(EventRecord& record) {
  // This line feed stops every loop below, so none checks end_. A line that runs past the buffer
  // is left to the item way.
  const char* const line_end =
      static_cast<const char*>(std::memchr(pos_, '\n', static_cast<size_t>(end_ - pos_)));
  if (!line_end) return false;
  const char* p = pos_;
  auto skip_spaces = [&] {
    while (*p == ' ') ++p;
  };
  // A text item as ReadTextItem reads one that ends at a comma.
  auto text = [&](std::string_view& out) {
    skip_spaces();
    if (*p == '"') return false;
    const char* b = p;
    while (*p != ',' && *p != '\r' && *p != '\n') ++p;
    if (*p != ',') return false;
    const char* e = p++;
    while (e > b && e[-1] == ' ') --e;
    if (static_cast<size_t>(e - b) > kMaxText) return false;
    out = std::string_view(b, static_cast<size_t>(e - b));
    return true;
  };
  // A number item as ReadNumberItem reads one; the last ends the line.
  auto number = [&](float& value, bool* unknown, Decimal* decimal, bool last) {
    skip_spaces();
    const char* b = p;
    while (!IsNumberEnd(*p)) ++p;
    if (p == b) return false;
    const size_t n = static_cast<size_t>(p - b);
    value = ParseNumber(b, b + std::min(n, kMaxText), decimal);
    if (unknown) *unknown = n == 1 && *b == '?';
    skip_spaces();
    if (!last) {
      if (*p == ',') ++p;
      return *p != '\r' && *p != '\n';
    }
    if (*p == '\r') ++p;
    // After "34.183", a blank and CR are passed and p meets line_end; a sixth item would stop p
    // short and send the record to the item way.
    return p == line_end;
  };
  if (!text(record.day) || !text(record.time) ||
      !number(record.magnitude, &record.magnitude_unknown, &record.magnitude_digits, false) ||
      !number(record.longitude, nullptr, &record.longitude_digits, false) ||
      !number(record.latitude, nullptr, &record.latitude_digits, true)) {
    return false;
  }
  // pos_ moves only now, so a refusal lets the item way start at the same byte.
  pos_ = line_end + 1;
  return true;
}

ReadResult EventReader::Next(EventRecord& record) {
  if (AtEnd()) return ReadResult::kEnd;
  record = EventRecord{};
  if (ReadWholeLine(record)) return ReadResult::kRecord;
  // The refused attempt may have filled some fields, which must not show in a record cut short.
  record = EventRecord{};
  // The chain stops at the first item with no bytes left. A last number cut inside still counts:
  // "34.1" left of "34.183" gives kRecord, so the writer checks the byte before offset().
  if (!ReadTextItem(day_, record.day) || !ReadTextItem(time_, record.time) ||
      !ReadNumberItem(record.magnitude, &record.magnitude_unknown, &record.magnitude_digits) ||
      !ReadNumberItem(record.longitude, nullptr, &record.longitude_digits) ||
      !ReadNumberItem(record.latitude, nullptr, &record.latitude_digits)) {
    return ReadResult::kCutShort;
  }
  return ReadResult::kRecord;
}

}  // namespace quavis
