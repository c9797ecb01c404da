#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quavis {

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

// Appends records to an event file. Before the first new record an existing
// file that ends without CR LF, or with Ctrl-Z, is mended so that the old
// records and the new ones stay readable.
class EventWriter {
 public:
  enum class Sync {
    kEachRecord,  // every record reaches the disk before Write returns
    kOnClose,     // records are buffered whole and synced once at Close
  };

  // Opens (creating) the file for appending. On failure, error holds the
  // reason in the system's words ("Path not found", ...).
  static std::optional<EventWriter> Open(const std::filesystem::path& path, std::string* error,
                                         Sync sync = Sync::kEachRecord);

  EventWriter(EventWriter&& other) noexcept;
  EventWriter& operator=(EventWriter&& other) noexcept;
  EventWriter(const EventWriter&) = delete;
  EventWriter& operator=(const EventWriter&) = delete;
  ~EventWriter();

  // Writes one whole record or, on failure, nothing.
  bool Write(const EventOut& event, std::string* error);
  bool Close(std::string* error);
  long records() const { return records_; }

 private:
  EventWriter(int fd, Sync sync) : fd_(fd), sync_(sync) {}
  bool Mend(std::string* error);
  bool WriteWhole(std::string_view bytes, std::string* error);
  bool Flush(std::string* error);

  int fd_ = -1;
  Sync sync_ = Sync::kEachRecord;
  bool mended_ = false;
  long records_ = 0;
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
};

// Reads an event file (or any file of comma-separated items, such as the
// town list) item by item, without regard to lines:
//  - spaces before an item are skipped;
//  - a text item ends at a comma or the line's end, its surrounding spaces
//    dropped; one that starts with a double quote runs to the next quote;
//  - a number item ends at a space, comma or the line's end; text that is
//    not a number reads as 0 and characters after the number are ignored;
//  - after an item, spaces, then one comma or one line end, are consumed;
//  - Ctrl-Z ends the file.
// Empty lines between records are skipped.
class EventReader {
 public:
  static std::optional<EventReader> Open(const std::filesystem::path& path, std::string* error);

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
  static constexpr std::size_t kBufferSize = 1 << 16;
  static constexpr std::size_t kMaxText = 255;

  explicit EventReader(int fd);
  // Peek: the next byte, or -1 at the end of the file (Ctrl-Z included).
  int Peek() {
    if (pos_ == end_ && !Refill()) return -1;
    return static_cast<unsigned char>(*pos_);
  }
  bool Refill();
  void SkipSpaces();
  void EndItem();
  bool ReadNumberItem(float& value, bool* unknown);
  bool ReadTextItem(std::array<char, kMaxText + 1>& store, std::string_view& text);

  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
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
