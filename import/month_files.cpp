#include "import/month_files.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "common/dospath.h"
#include "common/month_table.h"

namespace quavis {

namespace {
// The page has no threads.
#ifdef __EMSCRIPTEN__
constexpr size_t kHelperThreads = 0;
#else
constexpr size_t kHelperThreads = 7;
#endif
}  // namespace

namespace {

MonthCode CodeOf(int calendar_month) {
  return MonthCode{calendar_month % 12 + 1, (calendar_month / 12) % 100};
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Descriptors kept free for what else opens a file meanwhile (a side file,
// the runtime).
constexpr int kSpare = 4;

// The descriptor numbers below the limit that are free, less room for
// everything else; the soft limit is raised to the hard one, as far as
// names go.
int OpenFileBudget() {
  constexpr rlim_t kNames = 1200, kRoom = 64;
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 16;
  if (limit.rlim_cur < kNames + kRoom && limit.rlim_cur < limit.rlim_max) {
    struct rlimit raised = limit;
    raised.rlim_cur = std::min(limit.rlim_max, kNames + kRoom);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  const int have = static_cast<int>(std::min(limit.rlim_cur, kNames + kRoom));
  int free = 0;
  for (int fd = 0; fd < have; ++fd) free += ::fcntl(fd, F_GETFD) < 0;
  const int room = std::clamp(have / 8, kSpare, static_cast<int>(kRoom));
  return std::max(1, free - room);
}

bool TooManyFiles(const Failure& failure) {
  return failure.errno_value == EMFILE || failure.errno_value == ENFILE;
}

}  // namespace

std::string MonthFileOf(int calendar_month) { return MonthFileName(CodeOf(calendar_month)); }

std::filesystem::path MonthFiles::PathOf(const std::string& file, bool* created) {
  if (!existing_) {
    existing_.emplace();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(home_, ec)) {
      (*existing_)[Upper(entry.path().filename().string())].push_back(entry.path());
    }
  }
  const auto found = existing_->find(file);
  *created = found == existing_->end();
  if (*created) return home_ / file;
  // Of several spellings, the one the viewer plays: the same lookup.
  if (found->second.size() > 1) return ResolveDosPath(home_, "C:\\QUAVIS\\" + file);
  return found->second.front();
}

MonthFiles::Result MonthFiles::Append(const UtcMinute& time, const EventOut& event,
                                      std::string* error) {
  const int calendar = time.year * 12 + time.month - 1;
  const MonthCode code = CodeOf(calendar);
  Slot& slot = slots_[static_cast<size_t>(code.yy * 12 + code.month - 1)];
  if (slot.owner < 0) {
    slot.owner = calendar;
    slot.path = PathOf(MonthFileName(code), &slot.created);
  }
  if (slot.owner != calendar) {
    collided_.insert(calendar);
    return Result::kCollides;
  }
  if (!slot.writer && !OpenSlot(slot, error)) return Result::kFailed;
  slot.last_use = ++clock_;
  std::string reason;
  if (!slot.writer->Write(event, &reason)) {
    *error = reason + ": " + slot.path.string();
    return Result::kFailed;
  }
  return Result::kWritten;
}

void MonthFiles::Tally(const Slot& slot) {
  // The tail goes aside before the first record reaches the disk, and
  // stays there when the records do not follow it.
  if (slot.writer->tail_set_aside() && std::find(set_aside_.begin(), set_aside_.end(),
                                                 slot.writer->side_file()) == set_aside_.end()) {
    set_aside_.push_back(slot.writer->side_file());
  }
  const long records = slot.writer->records();
  if (records > 0) per_month_[slot.owner] += records;
  // A file this import created and could not write to goes again.
  std::error_code ec;
  if (slot.created && records == 0 && std::filesystem::file_size(slot.path, ec) == 0 && !ec) {
    std::filesystem::remove(slot.path, ec);
  }
}

bool MonthFiles::OpenSlot(Slot& slot, std::string* error) {
  if (max_open_ == 0) max_open_ = OpenFileBudget();
  if (open_ >= max_open_ && !CloseOldest(error)) return false;
  for (;;) {
    Failure failure;
    std::function<void()> waiting;
    if (waiting_) {
      // Close waits on several threads at once.
      waiting = [this, &slot] {
        const std::lock_guard lock(waiting_mutex_);
        waiting_(slot.path);
      };
    }
    slot.writer = EventWriter::Open(slot.path, &failure, EventWriter::Sync::kOnClose, waiting);
    if (slot.writer) break;
    // Others took descriptors since the budget was made: hold fewer files
    // from now on, and leave a few free.
    if (!TooManyFiles(failure) || open_ == 0) {
      *error = failure.text + ": " + slot.path.string();
      return false;
    }
    max_open_ = std::max(1, open_ - kSpare);
    while (open_ >= max_open_ && open_ > 0) {
      if (!CloseOldest(error)) return false;
    }
  }
  ++open_;
  return true;
}

// Catalogs come sorted by time as a rule, so the file longest unused is the
// one least likely to be needed again.
bool MonthFiles::CloseOldest(std::string* error) {
  Slot* oldest = nullptr;
  for (Slot& s : slots_) {
    if (s.writer && (!oldest || s.last_use < oldest->last_use)) oldest = &s;
  }
  return !oldest || CloseSlot(*oldest, error);
}

bool MonthFiles::CloseSlot(Slot& slot, std::string* error) {
  std::string reason;
  const bool ok = slot.writer->Close(&reason);
  Tally(slot);
  slot.writer.reset();
  --open_;
  if (!ok) *error = reason + ": " + slot.path.string();
  return ok;
}

// Syncing a thousand files one after another waits on the disk a thousand
// times; several at once share its journal commits.
bool MonthFiles::Close(std::string* error) {
  std::vector<Slot*> open;
  for (Slot& slot : slots_) {
    if (slot.writer) open.push_back(&slot);
  }
  std::atomic<size_t> next{0};
  std::mutex failure;
  bool ok = true;
  const auto work = [&] {
    for (size_t i; (i = next++) < open.size();) {
      std::string reason;
      Slot& slot = *open[i];
      const bool closed = slot.writer->Close(&reason);
      const std::lock_guard lock(failure);
      if (!closed && ok) {
        *error = reason + ": " + slot.path.string();
        ok = false;
      }
    }
  };
  const size_t helpers = std::min<size_t>(kHelperThreads, open.size() / 16);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  for (Slot* slot : open) {
    Tally(*slot);
    slot->writer.reset();
  }
  open_ = 0;
  return ok;
}

}  // namespace quavis
