/*
 * Merges imported events into one month file held in memory. Load reads the file under its lock,
 * cuts it into records and lets the index claim those the import wrote; the others wait in
 * foreign_, keyed by line, until an entry or a stored event claims them. Store and Remove then
 * change records_, while by_id_ and foreign_ hold positions in it, so a record is emptied but not
 * erased. The Render methods only build the new bytes, and no method here writes them out.
 */
#include "import/month_merge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>

#include "common/eventfile.h"

namespace quavis {

namespace {

constexpr std::string_view kIndexHeader = "QUAVIS-IDS 1 ";
constexpr char kCtrlZ = 26;

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// The whole file from an open descriptor; false with errno set when it
// cannot be read.
bool ReadAll(int fd, std::string& into) {
  into.clear();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  // The size is only a first guess: the loop reads until pread returns 0, so a file that grew or
  // shrank since is still read to its end.
  into.resize(static_cast<size_t>(st.st_size));
  size_t have = 0;
  for (;;) {
    // A full buffer has to grow first: a read of zero bytes returns 0, which would pass for the
    // end of the file.
    if (have == into.size()) into.resize(have + (1 << 16));
    const ssize_t n = ::pread(fd, into.data() + have, into.size() - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  into.resize(have);
  return true;
}

// The whole file at path ("" when there is none); false with errno set when
// it cannot be read.
bool ReadWhole(const std::filesystem::path& path, std::string& into) {
  into.clear();
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the S_ISREG test then
  // refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadAll(fd, into);
  // close may set errno itself, and the caller makes its message from the value left here.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

// A whole number of digits only.
std::optional<int> Digits(std::string_view s) {
  int value = 0;
  if (s.empty() || s.size() > 6) return std::nullopt;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars takes a leading minus, so "-5" would read without the test for signs.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.front() == '-' || s.front() == '+') {
    return std::nullopt;
  }
  return value;
}

int64_t MonthStartMs(int calendar) {
  using namespace std::chrono;
  const sys_days first = year{calendar / 12} / month{static_cast<unsigned>(calendar % 12 + 1)} / 1;
  return duration_cast<milliseconds>(first.time_since_epoch()).count();
}

// The start of the minute a record's day and time name, when both read.
std::optional<int64_t> MinuteOf(int calendar, std::string_view day, std::string_view time) {
  const auto d = Digits(day);
  const auto t = Digits(time);
  if (!d || !t || *d < 1 || *d > 31 || *t / 100 > 23 || *t % 100 > 59) return std::nullopt;
  // Day 2 at 1330 is 1440 + 780 + 30 = 2250 minutes, or 135000000 ms, after the month's start. The
  // LL matters: late in a month the milliseconds no longer fit 32 bits.
  return MonthStartMs(calendar) + ((*d - 1) * 1440LL + *t / 100 * 60 + *t % 100) * 60000;
}

// An id counts only with its comma: "a,b," gives a and b, "a,b" gives only a. f gets views into
// ids, so it must not change that string.
template <typename F>
void EachId(std::string_view ids, F&& f) {
  for (size_t at = 0; at < ids.size();) {
    const size_t comma = ids.find(',', at);
    if (comma == std::string_view::npos) return;
    f(ids.substr(at, comma - at));
    at = comma + 1;
  }
}

// Ids, then the line, settle equal origin times, so the order does not hang on which event was
// stored first.
bool Before(const StoredEvent& a, const StoredEvent& b) {
  if (a.origin_ms != b.origin_ms) return a.origin_ms < b.origin_ms;
  if (a.ids != b.ids) return a.ids < b.ids;
  return a.line < b.line;
}

// Unlike Digits this takes a minus, which times before 1970 have.
std::optional<int64_t> ReadInt(std::string_view s) {
  int64_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

// Equal times are not newer, so importing the same version twice revises nothing.
bool IsNewerVersion(const std::optional<int64_t>& a, const std::optional<int64_t>& b) {
  if (!a) return false;
  return !b || *a > *b;
}

std::filesystem::path MonthMerge::index_path() const {
  std::filesystem::path index = path_;
  index += ".ids";
  return index;
}

std::optional<MonthMerge> MonthMerge::Load(const std::filesystem::path& path, int calendar_month,
                                           bool create, const std::function<void()>& waiting,
                                           std::string* error, bool* other_century) {
  *other_century = false;
  bool created = false;
  auto file = LockedFile::Open(path, create, waiting, error, &created);
  if (!file) return std::nullopt;
  MonthMerge merge(path, calendar_month, std::move(*file));
  merge.created_ = created;
  std::string data;
  if (!ReadAll(merge.file_->fd(), data)) {
    *error = FileErrorText(errno) + ": " + path.string();
    return std::nullopt;
  }
  std::string index;
  if (!ReadWhole(merge.index_path(), index)) {
    *error = FileErrorText(errno) + ": " + merge.index_path().string();
    return std::nullopt;
  }
  // Checked before any record is parsed, since the name alone cannot tell the centuries apart:
  // October 1999 is 23997, October 2099 is 25197.
  if (!index.empty()) {
    const size_t eol = index.find('\n');
    const std::string_view header = std::string_view(index).substr(0, eol);
    if (header.starts_with(kIndexHeader)) {
      const auto calendar = ReadInt(header.substr(kIndexHeader.size()));
      if (calendar && *calendar != calendar_month) {
        *other_century = true;
        // A file made by this very call is taken away again, so that no empty one stays behind.
        if (created) ::unlink(path.c_str());
        return std::nullopt;
      }
    }
  }
  size_t last = 0;
  if (!data.empty()) {
    // Read under the lock this holds, not the reader's own.
    EventReader reader =
        EventReader::OfRange(merge.file_->fd(), 0, static_cast<off_t>(data.size()));
    EventRecord record;
    while (reader.Next(record) == ReadResult::kRecord) {
      const size_t end = std::min(reader.offset(), data.size());
      Record r;
      // Each slice starts where the last one ended, so whatever the reader passed over before a
      // record stays with it and no byte between records is lost.
      r.bytes = data.substr(last, end - last);
      r.minute_ms = MinuteOf(calendar_month, record.day, record.time);
      merge.records_.push_back(std::move(r));
      last = end;
    }
  }
  // A last record that ends inside its last number may have been cut there
  // (every record written ends in a blank and CR LF): it is part of the end.
  bool cut = false;
  if (!merge.records_.empty()) {
    const char after = merge.records_.back().bytes.back();
    if (!IsBlank(after) && after != ',') {
      // Moving last back makes the tail begin with the cut record, so its bytes are set aside with
      // the rest of the end.
      last -= merge.records_.back().bytes.size();
      merge.records_.pop_back();
      cut = true;
    }
  }
  merge.tail_ = data.substr(last);
  // As the appending writer does: trailing blanks and Ctrl-Z go, anything
  // else after the last record is set aside.
  merge.tail_unreadable_ = cut || std::any_of(merge.tail_.begin(), merge.tail_.end(),
                                              [](char c) { return !IsBlank(c) && c != kCtrlZ; });
  // Another record may be put after this one, so it must end its line: a lone CR gets its LF,
  // anything else CR LF.
  if (!merge.records_.empty() && merge.records_.back().bytes.back() != '\n') {
    merge.records_.back().bytes += merge.records_.back().bytes.back() == '\r' ? "\n" : "\r\n";
  }
  // original_ is built after the mending, so a mended line end or a dropped tail does not by
  // itself count as a change of the month. For now foreign_ takes in every record; ReadIndex,
  // which must come after, claims ours out of it.
  for (size_t i = 0; i < merge.records_.size(); ++i) {
    const std::string& bytes = merge.records_[i].bytes;
    merge.original_ += bytes;
    // A slice may begin with line ends left before the record. The key drops them, or it would not
    // equal the line of a stored event.
    const size_t start = std::find_if_not(bytes.begin(), bytes.end(), IsBlank) - bytes.begin();
    merge.foreign_[bytes.substr(start)].push_back(i);
  }
  merge.old_index_ = std::move(index);
  merge.ReadIndex(merge.old_index_);
  return merge;
}

// Each entry claims the first record not yet claimed that is its line; an
// entry whose line is gone falls away.
void MonthMerge::ReadIndex(std::string_view index) {
  size_t at = index.find('\n');
  if (at == std::string_view::npos || !index.starts_with(kIndexHeader)) return;
  for (++at; at < index.size();) {
    size_t eol = index.find('\n', at);
    if (eol == std::string_view::npos) break;  // a cut last entry: its record is not ours
    const std::string_view entry = index.substr(at, eol - at);
    at = eol + 1;
    // An entry is origin time, update time or "-", ids and line, parted by tabs. The line comes
    // last and runs to the end, so a tab inside it does no harm.
    const size_t t1 = entry.find('\t');
    const size_t t2 = entry.find('\t', t1 + 1);
    const size_t t3 = entry.find('\t', t2 + 1);
    if (t3 == std::string_view::npos) continue;
    StoredEvent event;
    const auto origin = ReadInt(entry.substr(0, t1));
    const std::string_view updated = entry.substr(t1 + 1, t2 - t1 - 1);
    if (!origin) continue;
    event.origin_ms = *origin;
    if (updated != "-") {
      event.updated_ms = ReadInt(updated);
      // An update time that does not read drops the entry; taken as none, it would let any dated
      // version replace the record.
      if (!event.updated_ms) continue;
    }
    event.ids = entry.substr(t2 + 1, t3 - t2 - 1);
    if (event.ids.empty() || event.ids.back() != ',') continue;
    // The index keeps the line without its CR LF, while the keys of foreign_ have it.
    event.line = std::string(entry.substr(t3 + 1)) + "\r\n";
    const auto found = foreign_.find(event.line);
    if (found == foreign_.end() || found->second.empty()) continue;
    // Taking the front pairs equal lines one to one, in file order, so two identical records need
    // two entries.
    const size_t record = found->second.front();
    found->second.erase(found->second.begin());
    records_[record].ours = true;
    records_[record].event = std::move(event);
    IndexIds(record);
  }
}

void MonthMerge::IndexIds(size_t record) {
  EachId(records_[record].event.ids,
         [&](std::string_view id) { by_id_[std::string(id)] = record; });
}

// The first known id in the order given decides: with a at record 3 and b at record 5, "a,b,"
// finds 3.
std::optional<size_t> MonthMerge::FindRecord(std::string_view ids) const {
  std::optional<size_t> found;
  EachId(ids, [&](std::string_view id) {
    if (found) return;
    const auto it = by_id_.find(std::string(id));
    if (it != by_id_.end()) found = it->second;
  });
  return found;
}

// The pointer holds only until the next Store, which may grow records_ and move its elements.
const StoredEvent* MonthMerge::Find(std::string_view ids) const {
  const auto record = FindRecord(ids);
  return record ? &records_[*record].event : nullptr;
}

MonthMerge::Outcome MonthMerge::Store(const StoredEvent& event, bool moved_in) {
  if (const auto found = FindRecord(event.ids)) {
    Record& record = records_[*found];
    // Whichever version wins, the record is known by every id given for it.
    std::string ids = record.event.ids;
    EachId(event.ids, [&](std::string_view id) {
      // An id that already belongs to some record is not added, so it is not drawn away from
      // another one.
      if (!by_id_.contains(std::string(id))) ids.append(id).push_back(',');
    });
    // An event without an update time always ends here, as it is never newer than the one stored.
    if (!IsNewerVersion(event.updated_ms, record.event.updated_ms)) {
      record.event.ids = std::move(ids);
      IndexIds(*found);
      return Outcome::kAlreadyThere;
    }
    // Worked out before record.event is overwritten. The origin time counts too: it may differ
    // where the line does not, and it sets the record's place in the file.
    const bool same = record.bytes == event.line && record.event.origin_ms == event.origin_ms;
    record.event = event;
    record.event.ids = std::move(ids);
    IndexIds(*found);
    if (same) return Outcome::kAlreadyThere;
    record.bytes = event.line;
    ++revised_;
    return Outcome::kRevised;
  }
  // The line already stands in the file, so it is claimed rather than written twice. It counts as
  // neither added nor revised, but from now on it is placed by its origin time.
  const auto foreign = foreign_.find(event.line);
  if (!moved_in && foreign != foreign_.end() && !foreign->second.empty()) {
    const size_t record = foreign->second.front();
    foreign->second.erase(foreign->second.begin());
    records_[record].ours = true;
    records_[record].event = event;
    IndexIds(record);
    return Outcome::kAlreadyThere;
  }
  Record record;
  record.bytes = event.line;
  record.ours = true;
  record.event = event;
  records_.push_back(std::move(record));
  IndexIds(records_.size() - 1);
  ++(moved_in ? revised_ : added_);
  moved_in_ += moved_in;
  return moved_in ? Outcome::kRevised : Outcome::kNew;
}

// The ids leave by_id_ first, as the record itself supplies them. Its slot stays, empty and no
// longer ours, because erasing it would shift the positions the maps hold.
bool MonthMerge::Remove(std::string_view ids) {
  const auto found = FindRecord(ids);
  if (!found) return false;
  Record& record = records_[*found];
  EachId(record.event.ids, [&](std::string_view id) { by_id_.erase(std::string(id)); });
  record = Record{};
  ++removed_;
  return true;
}

// Ours in time order; the others in their own order, each before the
// first of ours that is later than its minute. One whose day or time does
// not read goes with the record it followed, whichever that is.
std::string MonthMerge::MergedBytes() const {
  // A record that can be placed, with the unplaced ones behind it, so that sorting carries them
  // along.
  struct Lead {
    const Record* record;
    std::vector<const Record*> followers;
  };
  std::vector<const Record*> first;  // unplaced ones before any record that places
  std::vector<Lead> ours;
  std::vector<Lead> others;
  // Never reallocated below: followers points into them.
  ours.reserve(records_.size());
  others.reserve(records_.size());
  std::vector<const Record*>* followers = &first;
  for (const Record& r : records_) {
    if (r.bytes.empty()) continue;
    if (!r.ours && !r.minute_ms) {
      followers->push_back(&r);
      continue;
    }
    std::vector<Lead>& leads = r.ours ? ours : others;
    leads.push_back({&r, {}});
    followers = &leads.back().followers;
  }
  // Only ours are sorted; others keeps file order even where its times run backwards.
  std::stable_sort(ours.begin(), ours.end(), [](const Lead& a, const Lead& b) {
    return Before(a.record->event, b.record->event);
  });
  std::string out;
  out.reserve(original_.size() + 64 * (ours.size() + 1));
  const auto put = [&out](const Record* lead, const std::vector<const Record*>& after) {
    if (lead) out += lead->bytes;
    for (const Record* r : after) out += r->bytes;
  };
  put(nullptr, first);
  size_t i = 0, j = 0;
  while (i < others.size() || j < ours.size()) {
    // Another's 13:30 stands for 13:30:00, so it goes before ours of 13:30:20 but after ours of
    // 13:29:59. Each lead in others has a minute, since records without one became followers.
    const bool other =
        i < others.size() &&
        (j == ours.size() || *others[i].record->minute_ms <= ours[j].record->event.origin_ms);
    const Lead& lead = other ? others[i++] : ours[j++];
    put(lead.record, lead.followers);
  }
  return out;
}

bool MonthMerge::month_changed() const { return MergedBytes() != original_; }

std::string MonthMerge::RenderMonth() const { return MergedBytes(); }

std::string MonthMerge::RenderIndex() const {
  std::vector<const StoredEvent*> ours;
  for (const Record& r : records_) {
    if (r.ours) ours.push_back(&r.event);
  }
  if (ours.empty()) return {};
  // The same order as in MergedBytes, so on the next load equal lines are claimed by their own
  // entries.
  std::sort(ours.begin(), ours.end(),
            [](const StoredEvent* a, const StoredEvent* b) { return Before(*a, *b); });
  std::string out(kIndexHeader);
  out += std::to_string(calendar_) + '\n';
  for (const StoredEvent* e : ours) {
    out += std::to_string(e->origin_ms);
    out += '\t';
    out += e->updated_ms ? std::to_string(*e->updated_ms) : "-";
    out += '\t';
    out += e->ids;
    out += '\t';
    // Counts on each line ending in CR LF, which ReadIndex puts back.
    out.append(e->line, 0, e->line.size() - 2);
    out += '\n';
  }
  return out;
}

std::string_view MonthMerge::unreadable_tail() const {
  return tail_unreadable_ ? std::string_view(tail_) : std::string_view();
}

}  // namespace quavis
