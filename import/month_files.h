#pragma once

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/eventfile.h"
#include "import/catalog_event.h"

namespace quavis {

// The monthly event files EQ<MON><YY>.DAT of the installation directory that
// an import appends to, any month of any year. Two-digit years give 1200
// names, so a catalog of more than a century has months that would share a
// file: the month that reaches a name first keeps it, the others are refused.
// Files stay open while the process may hold them (else the longest unused
// is closed); each is synced as it is closed, and Close closes every one,
// several at a time.
class MonthFiles {
 public:
  enum class Result { kWritten, kCollides, kFailed };

  // max_open: files held open at once; 0 for as many as the process may.
  explicit MonthFiles(std::filesystem::path home, int max_open = 0)
      : home_(std::move(home)), max_open_(max_open) {}
  MonthFiles(const MonthFiles&) = delete;
  MonthFiles& operator=(const MonthFiles&) = delete;

  // Appends one whole record to the file of the event's month; on failure
  // (the disk full, a file size limit), error names the reason and the file,
  // and the records not yet on disk are taken back.
  Result Append(const UtcMinute& time, const EventOut& event, std::string* error);
  // Told the file a write has waited FileLock::kNoticeAfter for, while
  // another program writes to it.
  void set_waiting(std::function<void(const std::filesystem::path&)> waiting) {
    waiting_ = std::move(waiting);
  }
  // Closes every file, the ones after a failure too; error names the first.
  bool Close(std::string* error);

  // Records on disk, by calendar month (year * 12 + month - 1): what the
  // files that are closed hold, so after Close all that was written.
  const std::map<int, long>& per_month() const { return per_month_; }
  // Calendar months refused because another century's month kept their file.
  const std::set<int>& collided() const { return collided_; }
  // Side files that took the unreadable end of an event file.
  const std::vector<std::filesystem::path>& set_aside() const { return set_aside_; }

 private:
  static constexpr int kNames = 1200;

  struct Slot {
    int owner = -1;  // calendar month that keeps this name
    std::filesystem::path path;
    std::optional<EventWriter> writer;
    long last_use = 0;
    bool created = false;  // the import makes the file
  };

  bool OpenSlot(Slot& slot, std::string* error);
  bool CloseSlot(Slot& slot, std::string* error);
  bool CloseOldest(std::string* error);
  // Counts what a closed file's writer put on disk.
  void Tally(const Slot& slot);
  // The file's path; created when no spelling of it exists yet.
  std::filesystem::path PathOf(const std::string& file, bool* created);

  std::filesystem::path home_;
  std::function<void(const std::filesystem::path&)> waiting_;
  std::mutex waiting_mutex_;
  std::array<Slot, kNames> slots_;
  // The home's files by their name in capitals, each with its spellings,
  // listed once: looking each new name up in a growing directory would cost
  // a listing apiece.
  std::optional<std::map<std::string, std::vector<std::filesystem::path>>> existing_;
  int max_open_ = 0;
  int open_ = 0;
  long clock_ = 0;
  std::map<int, long> per_month_;
  std::set<int> collided_;
  std::vector<std::filesystem::path> set_aside_;
};

// The file of a calendar month (year * 12 + month - 1), "EQOCT99.DAT".
std::string MonthFileOf(int calendar_month);

}  // namespace quavis
