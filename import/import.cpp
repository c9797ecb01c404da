/*
 * Imports a catalog into the month files in two stages. First a reader hands each event to
 * ImportSink, which filters it and puts it in an EventSpool under its calendar month; then
 * MergeRun goes through the spooled months, compares each event with the stored copies and commits
 * the changed files in batches. Both stages fill the same ImportReport, the second one after a
 * commit has succeeded. ImportUrl puts a download in front of this, and ImportMain turns the
 * result into printed text and an exit status.
 */
#include "import/import.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string_view>

#include "common/dospath.h"
#include "common/eventfile.h"
#include "import/catalog_fields.h"
#include "import/catalog_format.h"
#include "import/csv_catalog.h"
#include "import/event_spool.h"
#include "import/geojson_catalog.h"
#include "import/http_fetch.h"
#include "import/month_commit.h"
#include "import/month_files.h"
#include "import/month_merge.h"
#include "import/quakeml_catalog.h"

namespace quavis {

namespace {

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// An event without an id is known by its origin time to the second, its
// magnitude and its epicentre to 0.001 degree.
std::string KeyOf(const CatalogEvent& event) {
  // Rounds down before 1970 too, where division alone rounds towards zero: -1500 ms gives -1 - 1 =
  // -2, and -1000 ms stays -1.
  const int64_t second = event.origin_ms / 1000 - (event.origin_ms % 1000 < 0);
  char key[96];
  // The magnitude must be present, which Take checks before it calls. Time 1000500 ms, magnitude
  // 4.5, latitude 35.123 and longitude -117.5 give "=1000/4.5/35123/-117500,". Nine digits tell
  // any two single-precision magnitudes apart, so an event whose magnitude is changed gets another
  // key.
  std::snprintf(key, sizeof key, "=%lld/%.9g/%ld/%ld,", static_cast<long long>(second),
                static_cast<double>(*event.magnitude), std::lround(event.latitude * 1000.0),
                std::lround(event.longitude * 1000.0));
  return key;
}

// Takes each event the reader finds to the spool of its month, or counts why not.
class ImportSink : public CatalogSink {
 public:
  ImportSink(ImportReport& report, std::optional<float> min_magnitude, EventSpool& spool)
      : report_(report), min_magnitude_(min_magnitude), spool_(spool) {
    // -1 marks a slot that no month has taken yet.
    owners_.fill(-1);
  }

  // An event left out still returns true, so that the reader goes on; false comes from the spool
  // alone and ends the reading. The checks run in order and the first that fails gives the reason:
  // a blast without a magnitude counts as not an earthquake.
  bool Take(long number, const CatalogEvent& event) override {
    if (!event.earthquake) return Leave(number, Skip::kNotEarthquake);
    if (!event.magnitude) return Leave(number, Skip::kNoMagnitude);
    if (min_magnitude_ && *event.magnitude < *min_magnitude_) {
      return Leave(number, Skip::kBelowFloor);
    }
    // Months counted through from year 0: January 2027 is 2027 * 12 + 0 = 24324. Modulo 1200 that
    // is 324, and so is January 1927 with 23124, so the two share a slot just as they share a file
    // name.
    const int calendar = event.time.year * 12 + event.time.month - 1;
    // Two-digit years: the month the catalog reaches first keeps the name.
    int& owner = owners_[static_cast<size_t>(calendar % 1200)];
    if (owner < 0) owner = calendar;
    if (owner != calendar) {
      report_.collided_months.insert(calendar);
      return Leave(number, Skip::kCollides);
    }
    char day[8], hhmm[8];
    std::snprintf(day, sizeof day, "%02d", event.time.day);
    std::snprintf(hhmm, sizeof hhmm, "%02d%02d", event.time.hour, event.time.minute);
    SpooledEvent spooled;
    spooled.number = number;
    spooled.event.origin_ms = event.origin_ms;
    spooled.event.updated_ms = event.updated_ms;
    // Each spooled event needs something to be found by, so the key stands in when the catalog
    // gave no id.
    spooled.event.ids = event.ids.empty() ? KeyOf(event) : event.ids;
    spooled.event.line =
        FormatEventRecord({day, hhmm, *event.magnitude, event.longitude, event.latitude});
    return spool_.Add(calendar, spooled, &error_);
  }

  void Skipped(long number, Skip reason) override { CountSkip(report_, number, reason); }

  // Static because MergeRun counts its collisions through it too, without a sink. The count covers
  // every skipped event, while the numbers stop at kKept to keep the report small.
  static void CountSkip(ImportReport& report, long number, Skip reason) {
    SkipCount& skip = report.skipped[static_cast<size_t>(reason)];
    ++skip.count;
    if (skip.numbers.size() < SkipCount::kKept) skip.numbers.push_back(number);
  }

  const std::string& error() const { return error_; }

 private:
  // Skips and goes on.
  bool Leave(long number, Skip reason) {
    Skipped(number, reason);
    return true;
  }

  ImportReport& report_;
  std::optional<float> min_magnitude_;
  EventSpool& spool_;
  // For each month of a two-digit year, the calendar month this catalog claimed it for. It knows
  // nothing of the files on disk; a clash with those is found in MergeRun::Window.
  std::array<int, 1200> owners_;
  std::string error_;
};

// Merges the spool into the month files a month at a time. A revision may
// move an event's time over a month's end, so each month is decided with
// the months on either side at hand, and written once no later month can
// change it.
class MergeRun {
 public:
  // waiting is held by reference and must outlive the run. BatchSize counts the free descriptors
  // here, before this run has opened a month.
  MergeRun(std::filesystem::path home, ImportReport& report,
           const std::function<void(const std::filesystem::path&)>& waiting)
      : home_(std::move(home)), report_(report), waiting_(waiting), batch_(BatchSize()) {}

  // Relies on the spool giving its months in rising order, as months before the current one are
  // written and let go. The error must come in empty, because a text in it is taken as a failure.
  bool Run(EventSpool& spool, std::string* error) {
    std::vector<SpooledEvent> events;
    for (const int month : spool.months()) {
      bool collides = false;
      // The three pointers stay good while further months are loaded, because a std::map does not
      // move its entries.
      MonthMerge* own = Window(month, true, &collides, error);
      // No month and no collision means that the load itself failed. After a collision the loop
      // goes on, to count each of the month's events as skipped.
      if (!own && !collides) return Stop();
      MonthMerge* prev = Window(month - 1, false, &collides, error);
      MonthMerge* next = Window(month + 1, false, &collides, error);
      // A neighbour may be null simply because it has no index, so the error text, not the
      // pointer, tells a failure.
      if (!error->empty()) return Stop();
      if (!spool.Read(month, events, error)) return Stop();
      for (const SpooledEvent& e : events) {
        if (own) {
          Decide(e.event, *own, prev, next);
        } else {
          report_.collided_months.insert(month);
          ImportSink::CountSkip(report_, e.number, Skip::kCollides);
        }
      }
      // Once March is done, February can go, since April's events reach back no further than
      // March. March and April stay in the window for the next round.
      while (!window_.empty() && window_.begin()->first < month) {
        if (!Finalize(window_.begin()->first, error)) return Stop();
      }
    }
    while (!window_.empty()) {
      if (!Finalize(window_.begin()->first, error)) return Stop();
    }
    return Commit(error);
  }

 private:
  // Commits what is whole before the failure, so the report counts it, and
  // takes back the files made for months not written.
  bool Stop() {
    for (auto& [calendar, month] : window_) {
      // Done while the window still holds the months, before clear() lets them go.
      if (month && month->created()) ::unlink(month->path().c_str());
    }
    window_.clear();
    // Thrown away so that the caller keeps the error that caused the stop, not one that follows
    // from it.
    std::string ignored;
    Commit(&ignored);
    return false;
  }

  // Leaves one copy of the event among the three months. Say January holds it and a newer revision
  // puts it in February: own is February, the copy in prev is removed and the event is stored in
  // own as one that moved. If the event given is not newer, the best stored copy stays in its
  // month, even when that is a neighbour.
  void Decide(const StoredEvent& event, MonthMerge& own, MonthMerge* prev, MonthMerge* next) {
    const StoredEvent* here = own.Find(event.ids);
    const StoredEvent* before = prev ? prev->Find(event.ids) : nullptr;
    const StoredEvent* after = next ? next->Find(event.ids) : nullptr;
    MonthMerge::Outcome outcome;
    if (!here && !before && !after) {
      outcome = own.Store(event);
    } else {
      // The newest stored copy; of equals, the one in the event's own month.
      const StoredEvent* best = here;
      MonthMerge* best_month = &own;
      for (auto [copy, month] : {std::pair{before, prev}, std::pair{after, next}}) {
        if (copy && (!best || IsNewerVersion(copy->updated_ms, best->updated_ms))) {
          best = copy;
          best_month = month;
        }
      }
      // Worked out before any Remove, as best points at a stored copy that a Remove may take away.
      const bool newer = IsNewerVersion(event.updated_ms, best->updated_ms);
      // Every other copy is an older one a move left behind.
      if (before && (newer || best_month != prev)) prev->Remove(event.ids);
      if (after && (newer || best_month != next)) next->Remove(event.ids);
      if (here && !newer && best_month != &own) own.Remove(event.ids);
      // Not newer: the stored copy stays, and learns the ids given here.
      outcome = newer ? own.Store(event, !here) : best_month->Store(event);
    }
    // New and revised ones are counted once their month is in place.
    if (outcome == MonthMerge::Outcome::kAlreadyThere) ++report_.already_there;
  }

  // The loaded month, or null: for the event's own month when its file
  // holds another century's month (collides), for a neighbour when there
  // is no index of it.
  MonthMerge* Window(int calendar, bool own, bool* collides, std::string* error) {
    *collides = false;
    // A month already met is not loaded again, so changes made to it as a neighbour are still
    // there when its own turn comes. An empty slot is remembered as well, and for the event's own
    // month it means a collision.
    const auto found = window_.find(calendar);
    if (found != window_.end()) {
      if (own && !found->second) *collides = true;
      return found->second ? &*found->second : nullptr;
    }
    const std::filesystem::path path = PathOf(calendar);
    std::filesystem::path index = path;
    index += ".ids";
    std::error_code ec;
    // Leaves no entry in the window: if the month later has events of its own, it must still be
    // loaded then, with or without an index.
    if (!own && !std::filesystem::exists(index, ec)) return nullptr;
    std::optional<MonthMerge>& slot = window_[calendar];
    bool other_century = false;
    std::function<void()> waiting;
    // The path is captured by value, so the callback does not depend on this call's local
    // variable.
    if (waiting_) waiting = [this, path] { waiting_(path); };
    slot = MonthMerge::Load(path, calendar, own, waiting, error, &other_century);
    if (!slot && own) *collides = other_century;
    // Another century's file is a reason to skip events, not a failure, and a text left here would
    // make Run stop.
    if (!slot && other_century) error->clear();
    return slot ? &*slot : nullptr;
  }

  bool Finalize(int calendar, std::string* error) {
    // Taken out of the window first, so the month ends with this call, apart from the file that
    // Stage may hand to commit_.
    auto node = window_.extract(calendar);
    // An empty slot stands for a month that could not be used, so there is nothing to write.
    if (!node.mapped()) return true;
    MonthMerge& month = *node.mapped();
    if (!Stage(month, error)) {
      // Stop no longer finds this month in the window, so a file made for it has to be removed
      // here.
      if (month.created()) ::unlink(month.path().c_str());
      return false;
    }
    return commit_.staged() < batch_ || Commit(error);
  }

  bool Stage(MonthMerge& month, std::string* error) {
    const int calendar = month.calendar_month();
    const bool changed = month.month_changed();
    const std::string index = month.RenderIndex();
    // Compared as bytes, so an index is also written when just the ids in it have changed, and
    // left alone when nothing has.
    const bool index_changed = index != month.old_index();
    if (changed) {
      if (!month.unreadable_tail().empty()) {
        std::filesystem::path side = month.path();
        side += ".bad";
        // Saved before the new month file is staged: if this fails, the month file stays as it
        // was, with its unreadable end still in it.
        if (!KeepAside(side, month.unreadable_tail(), error)) return false;
        report_.set_aside.push_back(side.string());
      }
      const std::string bytes = month.RenderMonth();
      // A month with an unreadable end is kept as a file even when no record is left in it.
      if (bytes.empty() && month.unreadable_tail().empty()) {
        // Every record in it was the import's and has moved away: as a
        // month file the import made and left empty, it goes. Before its
        // index, so that a stop between leaves no record unclaimed.
        commit_.StageRemoval(month.path());
      } else if (!commit_.Stage(month.path(), bytes, error)) {
        return false;
      }
      MonthChange change{month.added(), month.revised(), month.moved_in(), month.removed()};
      // The month's bytes changed though nothing was added, revised or moved out, so the order of
      // its records did. Events moved in need no term of their own, as they are among the revised.
      change.reordered = change.added + change.revised + change.moved_out == 0;
      pending_.push_back({calendar, change});
    } else if (month.created()) {
      // Made empty for this merge and left so: it goes again, under its lock.
      ::unlink(month.path().c_str());
    }
    if (index_changed) {
      // No ids left to remember, so the index file goes instead of staying behind empty.
      if (index.empty()) {
        commit_.StageRemoval(month.index_path());
      } else if (!commit_.Stage(month.index_path(), index, error)) {
        return false;
      }
    }
    // Writers of the month wait until its new file is in place.
    if (changed || index_changed) commit_.Hold(month.TakeFile());
    return true;
  }

  // Months staged at once: each holds its file open and locked until the
  // commit, within the descriptors the process may still open.
  static size_t BatchSize() {
    struct rlimit limit {};
    // With no limit to go by, a small batch of 4 is taken.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 4;
    // Capped at 1024 to keep the loop below short when the limit is very high or absent.
    const int have = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1024));
    int free = 0;
    // fcntl fails on a number that is not open, so this counts the free ones. With a limit of 20
    // and 6 open, 14 are free and the batch is (14 - 8) / 2 = 3; with 1014 free it would be 503
    // and is held to 128. If fewer than 12 are free, it is 2.
    for (int fd = 0; fd < have; ++fd) free += ::fcntl(fd, F_GETFD) < 0;
    // Each month is a month file and an index staged, a descriptor held.
    return static_cast<size_t>(std::clamp((free - 8) / 2, 2, 128));
  }

  // Puts the staged files in place and then moves the waiting counts to the report. If the commit
  // fails, those counts are dropped, so that a later call from Stop cannot report them.
  bool Commit(std::string* error) {
    if (!commit_.Commit(error)) {
      pending_.clear();
      return false;
    }
    for (const auto& [calendar, change] : pending_) {
      // Plain assignment is enough, because a month leaves the window once and does not come back
      // in the same run.
      report_.changes[calendar] = change;
      report_.fresh += change.added;
      report_.revised += change.revised;
      // A month that merely lost events or was put in order appears in changes but not in
      // per_month.
      if (const long written = change.added + change.revised) {
        report_.per_month[calendar] = written;
        report_.imported += written;
      }
    }
    pending_.clear();
    return true;
  }

  // The month's file: of several spellings, the one the viewer plays.
  std::filesystem::path PathOf(int calendar) {
    const std::string file = MonthFileOf(calendar);
    // The directory is read once, at the first month asked for. A month file made later in the run
    // is not in the listing, and gets the same home_ / file path as before.
    if (!listing_) {
      listing_.emplace();
      std::error_code ec;
      // A home that cannot be opened gives an empty listing, and each month then falls back to its
      // plain name.
      for (const auto& entry : std::filesystem::directory_iterator(home_, ec)) {
        (*listing_)[Upper(entry.path().filename().string())].push_back(entry.path());
      }
    }
    // The keys are in capitals, so this finds a file of any spelling as long as MonthFileOf gives
    // capitals.
    const auto found = listing_->find(file);
    if (found == listing_->end()) return home_ / file;
    if (found->second.size() > 1) return ResolveDosPath(home_, "C:\\QUAVIS\\" + file);
    return found->second.front();
  }

  std::filesystem::path home_;
  ImportReport& report_;
  const std::function<void(const std::filesystem::path&)>& waiting_;
  const size_t batch_;
  // Loaded months by calendar number. The order of the map matters: begin() is the oldest month,
  // the next to be written.
  std::map<int, std::optional<MonthMerge>> window_;
  FileCommit commit_;
  // Counts of months staged but not yet committed.
  std::vector<std::pair<int, MonthChange>> pending_;
  // Unset until first needed, which is not the same as a listing that was read and found empty.
  std::optional<std::map<std::string, std::vector<std::filesystem::path>>> listing_;
};

ReadEnd ReadCatalog(const SniffedCatalog& catalog, CatalogSink& sink, std::string* error) {
  switch (catalog.format) {
    case CatalogFormat::kQuakeMl:
      return ReadQuakeMl(catalog.file.fd(), sink, error);
    case CatalogFormat::kGeoJson:
      return ReadGeoJson(catalog.file.fd(), sink, error);
    case CatalogFormat::kDelimited:
      break;
  }
  return ReadDelimitedCatalog(catalog.file.fd(), sink, error);
}

// "lines 7, 9 and 3 more"
void PrintNumbers(const SkipCount& skip, bool by_event, std::ostream& out) {
  out << ", " << (by_event ? "event" : "line") << (skip.count > 1 ? "s" : "");
  for (size_t i = 0; i < skip.numbers.size(); ++i) out << (i ? ", " : " ") << skip.numbers[i];
  // With a count of 5 and two numbers kept, this adds "and 3 more".
  if (skip.count > static_cast<long>(skip.numbers.size())) {
    out << " and " << skip.count - static_cast<long>(skip.numbers.size()) << " more";
  }
}

std::string Events(long n) { return std::to_string(n) + (n == 1 ? " event" : " events"); }

void PrintMonths(const ImportReport& report, std::ostream& out) {
  for (const auto& [month, change] : report.changes) {
    const std::string counts = MonthChangeText(change);
    if (counts.empty()) continue;
    const std::string file = MonthFileOf(month);
    // Lines up the counts: an 11-letter name such as EQJAN27.DAT gets 3 spaces. The limit of 13
    // leaves at least one space after a longer name and keeps the unsigned difference from
    // wrapping round.
    out << "  " << file << std::string(14 - std::min<size_t>(file.size(), 13), ' ') << counts
        << '\n';
  }
  for (const std::string& side : report.set_aside) {
    out << "  unreadable end of an event file kept in " << side
        << "; new events follow its last readable record\n";
  }
}

std::string SkipText(Skip reason, const ImportReport& report, std::optional<float> min_magnitude) {
  switch (reason) {
    case Skip::kUnreadable:
      return "unreadable";
    case Skip::kNoOrigin:
      return "without an origin";
    case Skip::kNotEarthquake:
      return "not earthquakes";
    case Skip::kNoMagnitude:
      return "with no magnitude";
    case Skip::kBelowFloor: {
      char floor[32];
      std::snprintf(floor, sizeof floor, "%g", min_magnitude.value_or(0));
      return std::string("below magnitude ") + floor;
    }
    case Skip::kCollides: {
      const size_t months = report.collided_months.size();
      std::string text = "in " + std::to_string(months) + (months == 1 ? " month" : " months") +
                         " whose file holds the same month of another century (";
      int shown = 0;
      for (const int month : report.collided_months) {
        // Five months are named and a sixth becomes ", ...". shown has already gone up when the
        // text below is made, so the first month, with shown at 1, gets no comma.
        if (shown++ == 5) {
          text += ", ...";
          break;
        }
        // Undoes the calendar number: 24324 / 12 is 2027 and 24324 % 12 + 1 is 1, which prints
        // "2027-01".
        char ym[32];
        std::snprintf(ym, sizeof ym, "%s%04d-%02d", shown > 1 ? ", " : "", month / 12,
                      month % 12 + 1);
        text += ym;
      }
      return text + ")";
    }
  }
  return {};
}

void PrintSkips(const ImportReport& report, std::optional<float> min_magnitude, std::ostream& out) {
  long skipped = 0;
  for (const SkipCount& skip : report.skipped) skipped += skip.count;
  // Printed even when nothing was skipped, as "0 events skipped".
  out << Events(skipped) << " skipped\n";
  for (int i = 0; i < kSkipReasons; ++i) {
    const Skip reason = static_cast<Skip>(i);
    const SkipCount& skip = report.of(reason);
    if (skip.count == 0) continue;
    out << "  " << skip.count << ' ' << SkipText(reason, report, min_magnitude);
    PrintNumbers(skip, report.numbered_by_event, out);
    out << '\n';
  }
}

}  // namespace

std::string MonthChangeText(const MonthChange& change) {
  std::string counts;
  const auto add = [&](long n, const char* what) {
    if (n == 0) return;
    counts += (counts.empty() ? "" : ", ") + std::to_string(n) + ' ' + what;
  };
  add(change.added, "new");
  // revised includes the events that moved in, so they are taken off here to be named once: 3
  // revised with 1 moved in reads "2 revised, 1 moved in". An empty result tells callers to leave
  // the month out.
  add(change.revised - change.moved_in, "revised");
  add(change.moved_in, "moved in");
  add(change.moved_out, "moved out");
  if (counts.empty() && change.reordered) counts = "re-ordered";
  return counts;
}

// A failure does not mean that nothing was written: the report in the result counts the months
// committed before it, so callers should look at both.
ImportResult ImportCatalog(const std::filesystem::path& home, const std::filesystem::path& catalog,
                           std::optional<float> min_magnitude,
                           const std::function<void(const std::filesystem::path&)>& waiting) {
  ImportResult result;
  std::string error;
  bool not_a_file = false;
  const auto sniffed = SniffCatalog(catalog, &error, &not_a_file);
  if (!sniffed) {
    result.failure = not_a_file ? ImportResult::Failure::kNotAFile : ImportResult::Failure::kBroken;
    result.error = error;
    return result;
  }
  // Decides whether skipped numbers are printed as events or as lines; delimited text is the one
  // format counted by line.
  result.report.numbered_by_event = sniffed->format != CatalogFormat::kDelimited;
  EventSpool spool(home);
  ImportSink sink(result.report, min_magnitude, spool);
  const ReadEnd end = ReadCatalog(*sniffed, sink, &error);
  if (end == ReadEnd::kNotThisFormat) {
    result.failure = ImportResult::Failure::kNotACatalog;
    result.error =
        catalog.string() + ": not a catalog (" + error + "); expected " + kCatalogFormats;
    return result;
  }
  std::string write_error;
  // A reader that met broken input still has its earlier events merged. After kStopped there is no
  // merge, because the spool itself failed and may lack events.
  const bool merged =
      end != ReadEnd::kStopped && MergeRun(home, result.report, waiting).Run(spool, &write_error);
  if (end == ReadEnd::kStopped || !merged) {
    result.failure = ImportResult::Failure::kWriteFailed;
    result.error = end == ReadEnd::kStopped ? sink.error() : write_error;
    return result;
  }
  // Asked after the merge, so a write failure takes precedence over a break in the catalog.
  if (end == ReadEnd::kBroken) {
    result.failure = ImportResult::Failure::kBroken;
    result.error = catalog.string() + ": " + error;
  }
  return result;
}
void PrintImportReport(const ImportReport& report, std::optional<float> min_magnitude,
                       std::ostream& out) {
  out << Events(report.imported) << " imported (" << report.fresh << " new, " << report.revised
      << " revised), " << report.already_there << " already there\n";
  PrintMonths(report, out);
  PrintSkips(report, min_magnitude, out);
}

namespace {

// A file of its own in the system's temporary directory, removed again.
class TemporaryFile {
 public:
  // path_ stays empty when no file could be made, which the caller has to check. Just the name is
  // kept; Fetch opens the file again by it.
  TemporaryFile() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "seisin-XXXXXX").string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      path_ = pattern;
    }
  }
  // A copy would remove the same file a second time, perhaps while the other object still uses it.
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  // An empty text is found at every position, so there would be no end to the replacing.
  if (what.empty()) return;
  // Goes on behind the text just put in, so the loop ends even when with contains what.
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size()) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

ImportResult ImportUrl(const std::filesystem::path& home, const std::string& url,
                       std::optional<float> min_magnitude,
                       const std::function<void(const std::filesystem::path&)>& waiting) {
  ImportResult result;
  // Lives to the end of the function, so the file is there while ImportCatalog reads it and is
  // removed on every return.
  TemporaryFile body;
  if (body.path().empty()) {
    result.failure = ImportResult::Failure::kFetchFailed;
    result.error = FileErrorText(errno) + ": a temporary file for " + url;
    return result;
  }
  const FetchResult fetched = Fetch(url, body.path(), FetchLimits::FromEnvironment());
  if (fetched.outcome != FetchResult::Outcome::kBody) {
    result.failure = ImportResult::Failure::kFetchFailed;
    result.error = fetched.error;
    return result;
  }
  result = ImportCatalog(home, body.path(), min_magnitude, waiting);
  // Messages name the catalog by its path, here a temporary file that is about to vanish, so the
  // URL takes its place.
  ReplaceAll(result.error, body.path().string(), url);
  return result;
}

// Returns 0 after a whole import, 2 when the input is not a file or not a catalog, and 1 when
// fetching, reading or writing failed. The report goes to out and the reason for a failure to err,
// so a partial import writes to both.
int ImportMain(const ImportRequest& request, std::ostream& out, std::ostream& err) {
  out << "Importing " << request.file << " into " << request.home.string() << '\n';
  const auto waiting = [&err](const std::filesystem::path& file) {
    err << "seisin: waiting for " << file.string() << ": another program is writing to it"
        << std::endl;
  };
  const ImportResult result =
      IsHttpUrl(request.file)
          ? ImportUrl(request.home, request.file, request.min_magnitude, waiting)
          : ImportCatalog(request.home, request.file, request.min_magnitude, waiting);
  switch (result.failure) {
    case ImportResult::Failure::kNone:
      PrintImportReport(result.report, request.min_magnitude, out);
      return 0;
    case ImportResult::Failure::kNotACatalog:
    case ImportResult::Failure::kNotAFile:
      err << "seisin: " << result.error << '\n';
      return 2;
    // Leaves the switch for the shared error line at the end; nothing was imported, so there is no
    // report to print.
    case ImportResult::Failure::kFetchFailed:
      break;
    case ImportResult::Failure::kBroken:
      // The events before the break are written and synced: say what they are.
      if (result.report.imported > 0) PrintImportReport(result.report, request.min_magnitude, out);
      break;
    case ImportResult::Failure::kWriteFailed:
      // What reached the disk before the failure stays and is counted.
      PrintImportReport(result.report, request.min_magnitude, out);
      err << "seisin: " << result.error << "; the import stopped there\n";
      return 1;
  }
  err << "seisin: " << result.error << '\n';
  return 1;
}

}  // namespace quavis
