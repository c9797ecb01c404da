#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/decimal.h"
#include "common/failure.h"

namespace quavis {

class FileLock;

// One event as written: day and time are the texts as typed, the magnitude
// may be unknown (written as "?" in the number's place).
struct EventOut {
  std::string_view day;
  std::string_view time;
  std::optional<float> magnitude;
  float longitude = 0;
  float latitude = 0;
};

// The line of one record, CR LF included: "01,1300, 3.5 -118.38  34.183 \r\n".
std::string FormatEventRecord(const EventOut& event);

// Appends records to an event file so that every record written, old or
// new, stays readable: before the first new record, the file is cut back to
// where a reader stops reading (a trailing run of Ctrl-Z goes; any other
// unreadable tail is kept in the side file NAME.bad), and the last old line
// gets its CR LF. Each write is whole or undone, the mend included, so a
// failed write (disk full, file size limit) leaves the file as it was and
// the mend still owed. Each write holds the file's lock (FileLock) from
// finding where the file ends through the synced write, so writers in other
// processes take turns with it.
class EventWriter {
 public:
  enum class Sync {
    kEachRecord,  // every record reaches the disk before Write returns
    kOnClose,     // records are buffered and written in large blocks, synced at Close
  };

  // Opens (creating) the file for appending. On failure, its text is the
  // reason in the system's words ("Path not found", ...), with the errno
  // value where a system call gave one. waiting is called
  // once whenever the open or a write has waited FileLock::kNoticeAfter for
  // another writer of the file; the wait goes on after it.
  static std::optional<EventWriter> Open(const std::filesystem::path& path, Failure* failure,
                                         Sync sync = Sync::kEachRecord,
                                         std::function<void()> waiting = {});

  EventWriter(EventWriter&& other) noexcept;
  EventWriter& operator=(EventWriter&& other) noexcept;
  EventWriter(const EventWriter&) = delete;
  EventWriter& operator=(const EventWriter&) = delete;
  ~EventWriter();

  // Writes one whole record or, on failure, nothing. With kOnClose a
  // buffered record is only on disk once a later Write or Close succeeds.
  bool Write(const EventOut& event, std::string* error);
  bool Close(std::string* error);
  // Records on disk so far.
  long records() const { return records_; }
  // The file ended in bytes no reader reaches (a last record cut short, even
  // inside its last number); they go to side_file() before the first new record.
  bool ends_unreadable() const { return unreadable_tail_; }
  // An unreadable end went to side_file(), whether or not a record followed it.
  bool tail_set_aside() const { return set_aside_; }
  std::filesystem::path side_file() const;

 private:
  EventWriter(int fd, std::filesystem::path path, Sync sync, std::function<void()> waiting);
  // Reads from from, a point all before which is whole records.
  bool FindReadableEnd(off_t from, std::string* error);
  // Another program may have written to the file since: go by where it ends now.
  bool FollowOtherWriters(std::string* error);
  bool FollowReplacement(FileLock& lock, std::string* error);
  bool SetTailAside(std::string* error);
  bool WriteAt(off_t at, std::string_view bytes, std::string* error);
  // Writes what is pending under the lock; sync: and syncs it there.
  bool Flush(bool sync, std::string* error);

  int fd_ = -1;
  std::filesystem::path path_;
  Sync sync_ = Sync::kEachRecord;
  off_t size_ = 0;    // the file's length as this writer last left it
  off_t end_ = 0;     // where the next bytes go
  std::string mend_;  // the line end owed to the last old record
  bool unreadable_tail_ = false;
  bool tail_kept_ = false;  // this end is in the side file
  bool set_aside_ = false;
  std::function<void()> waiting_;
  long records_ = 0;
  long buffered_ = 0;
  std::string pending_;
};

// The reason an open or write failed, in the system's words.
std::string FileErrorText(int errno_value);

enum class ReadResult {
  kRecord,    // a whole record was read
  kEnd,       // the file is at its end; nothing was read
  kCutShort,  // the file ended inside a record
};

// One record as read. day and time point into the reader and stay valid
// until the next read.
struct EventRecord {
  std::string_view day;
  std::string_view time;
  float magnitude = 0;
  float longitude = 0;
  float latitude = 0;
  bool magnitude_unknown = false;  // the magnitude field held "?"
  // The numbers' digits as read, where they were plain decimals.
  Decimal magnitude_digits, longitude_digits, latitude_digits;
};

// Reads an event file (or any file of comma-separated items, such as the
// town list) item by item, without regard to lines:
//  - spaces before an item are skipped;
//  - a text item ends at a comma or the line's end, its surrounding spaces
//    dropped; one that starts with a double quote runs to the next quote;
//  - a number item ends at a space, comma or the line's end; its first 255
//    characters decide its value, however the file is buffered; text that
//    is not a number reads as 0 and characters after the number are ignored;
//  - after an item, spaces, then one comma or one line end, are consumed;
//  - Ctrl-Z ends the file.
// Empty lines between records are skipped. Only regular files are read: a
// FIFO or a device would block or never end ("Not a file"). The file is read
// as far as it reached when opened, once no writer was in the middle of a
// write, so a block being written is never taken for a record cut short.
class EventReader {
 public:
  static constexpr std::size_t kBufferSize = 1 << 16;

  static std::optional<EventReader> Open(const std::filesystem::path& path, std::string* error,
                                         std::size_t buffer_size = kBufferSize);
  // The bytes from to to of a file the caller holds open (and locked), read
  // without a lock; the file stays the caller's.
  static EventReader OfRange(int fd, off_t from, off_t to, std::size_t buffer_size = kBufferSize);

  EventReader(EventReader&& other) noexcept;
  EventReader& operator=(EventReader&& other) noexcept;
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;
  ~EventReader();

  ReadResult Next(EventRecord& record);

  // Item level, for files of other shapes. AtEnd skips empty lines and then
  // tells whether the file is at its end; the Read functions return false
  // when the item would have to start at the end of the file.
  bool AtEnd();
  bool ReadNumber(float& value);
  // The text stays valid until the next ReadText.
  bool ReadText(std::string_view& text);

  // Bytes consumed so far.
  std::size_t offset() const { return consumed_ + static_cast<std::size_t>(pos_ - begin_); }

 private:
  static constexpr std::size_t kMaxText = 255;

  EventReader(int fd, bool owned, off_t from, off_t to, std::size_t buffer_size);
  // Peek: the next byte, or -1 at the end of the file (Ctrl-Z included).
  int Peek() {
    if (pos_ == end_ && !Refill()) return -1;
    return static_cast<unsigned char>(*pos_);
  }
  bool Refill();
  void SkipSpaces();
  void EndItem();
  bool ReadNumberItem(float& value, bool* unknown, Decimal* decimal);
  bool ReadTextItem(std::array<char, kMaxText + 1>& store, std::string_view& text);
  // The short way for an ordinary record, one line wholly in the buffer:
  // reads it as the items would and returns true, or reads nothing. Its
  // texts point into the buffer.
  bool ReadWholeLine(EventRecord& record);

  int fd_ = -1;
  bool owned_ = true;
  off_t next_ = 0;   // where the next read starts
  off_t limit_ = 0;  // where reading stops
  std::unique_ptr<char[]> buffer_;
  std::size_t buffer_size_ = kBufferSize;
  const char* begin_ = nullptr;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  std::size_t consumed_ = 0;
  bool eof_ = false;
  std::array<char, kMaxText + 1> day_{};
  std::array<char, kMaxText + 1> time_{};
  std::array<char, kMaxText + 1> text_{};
};

}  // namespace quavis
