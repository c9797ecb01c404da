#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/month_commit.h"

namespace quavis {

// An event as the import stores it: the record it writes and what makes
// it the same event again.
struct StoredEvent {
  int64_t origin_ms = 0;
  std::optional<int64_t> updated_ms;
  std::string ids;   // each followed by a comma
  std::string line;  // the record, CR LF included
};

// One month file and its identity index NAME.DAT.ids, merged in memory.
// The records the import wrote ("ours") stand in origin-time order; every
// other record (typed in the dialogue, there before) keeps its bytes and
// its order among the others, and goes by its day and time among ours. The
// index names, for each of ours, its ids, update time and record; it is
// reconciled with the file on loading, so a file changed since (by hand,
// by the dialogue, by a run that stopped between its two renames) only
// makes the entries whose record is gone fall away.
class MonthMerge {
 public:
  enum class Outcome { kNew, kRevised, kAlreadyThere };

  // Loads the month file at path, holding its writers' lock from now on
  // (until the file goes to a FileCommit). create: make it when there is
  // none, else nothing with error empty. error is set when it cannot be
  // read; other_century when its index says it holds another century's month.
  static std::optional<MonthMerge> Load(const std::filesystem::path& path, int calendar_month,
                                        bool create, const std::function<void()>& waiting,
                                        std::string* error, bool* other_century);

  // The stored event holding any of the ids ("a,b,"), or none.
  const StoredEvent* Find(std::string_view ids) const;

  // Stores the event: a new record, a revision of the one with its ids, or
  // nothing when the one stored is as new. A record not ours that is the
  // very line is taken as the event's (a run that stopped before its index
  // was renamed, a file the appending import wrote).
  // moved_in: the event's record leaves another month for this one; it is
  // counted revised, and no record not ours is taken for it.
  Outcome Store(const StoredEvent& event, bool moved_in = false);
  // Drops the record of ours that holds any of the ids; false when none does.
  bool Remove(std::string_view ids);

  bool month_changed() const;
  // The month file's bytes as the merge leaves them.
  std::string RenderMonth() const;
  std::string RenderIndex() const;
  // The index as it was read ("" when there was none).
  const std::string& old_index() const { return old_index_; }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path index_path() const;
  // Bytes after the last record that no reader reaches (not just Ctrl-Z and
  // blanks): they go to the side file before the file is written over.
  std::string_view unreadable_tail() const;

  int calendar_month() const { return calendar_; }
  // The file was made for this merge (and is empty until it is written).
  bool created() const { return created_; }
  // The open, locked file, for the commit to hold until it is replaced.
  LockedFile TakeFile() { return std::move(*file_); }
  long added() const { return added_; }
  long revised() const { return revised_; }
  long removed() const { return removed_; }
  // Of revised(): records that left another month for this one.
  long moved_in() const { return moved_in_; }

 private:
  struct Record {
    std::string bytes;  // as read, or as formatted for ours
    bool ours = false;
    StoredEvent event;                 // ours
    std::optional<int64_t> minute_ms;  // not ours: its day and time, when they read
  };

  MonthMerge(std::filesystem::path path, int calendar, LockedFile file)
      : path_(std::move(path)), calendar_(calendar), file_(std::move(file)) {}
  void ReadIndex(std::string_view index);
  void IndexIds(size_t record);
  std::optional<size_t> FindRecord(std::string_view ids) const;
  std::string MergedBytes() const;

  std::filesystem::path path_;
  int calendar_ = 0;
  std::optional<LockedFile> file_;
  bool created_ = false;
  std::string original_;  // the file's readable records, a missing last line end mended
  std::string tail_;      // what followed them
  bool tail_unreadable_ = false;
  std::string old_index_;
  std::vector<Record> records_;  // in file order; removed ones have empty bytes
  std::unordered_map<std::string, size_t> by_id_;
  // Records not ours by their line, for taking one over.
  std::unordered_map<std::string, std::vector<size_t>> foreign_;
  long added_ = 0, revised_ = 0, removed_ = 0, moved_in_ = 0;
};

// Whether a is a later version than b; no update time is older than any.
bool IsNewerVersion(const std::optional<int64_t>& a, const std::optional<int64_t>& b);

}  // namespace quavis
