/*
 * Parses month files on worker threads ahead of their use and hands each one over by its index.
 * Workers claim files in order under one mutex, parse them unlocked and store the results in
 * slots; Take waits for its slot, empties it and so makes room for a further file. A null slot
 * means not ready or already taken, so each month can be taken only once while workers run.
 * Without workers, Take parses on the caller's thread.
 */
#include "viewer/events/month_prefetch.h"

#include <algorithm>
#include <system_error>

namespace quavis {

// The day and time are views into texts_, valid only until the next Add or the end of this object.
EventRecord ParsedMonth::operator[](size_t i) const {
  const Event& e = events_[i];
  EventRecord r;
  r.day = std::string_view(texts_).substr(e.texts, e.day_length);
  r.time = std::string_view(texts_).substr(e.texts + e.day_length, e.time_length);
  r.magnitude = e.magnitude;
  r.longitude = e.longitude;
  r.latitude = e.latitude;
  r.magnitude_unknown = e.magnitude_unknown;
  return r;
}

void ParsedMonth::Add(const EventRecord& r) {
  // The offset is the length of texts_ before the append, so this must come first. The lengths are
  // stored in one byte each, which limits a text to 255 characters.
  events_.push_back({r.magnitude, r.longitude, r.latitude, static_cast<uint32_t>(texts_.size()),
                     static_cast<uint8_t>(r.day.size()), static_cast<uint8_t>(r.time.size()),
                     r.magnitude_unknown});
  texts_ += r.day;
  texts_ += r.time;
}

std::unique_ptr<ParsedMonth> ParseMonth(const std::filesystem::path& file) {
  auto month = std::make_unique<ParsedMonth>();
  auto reader = EventReader::Open(file, &month->error);
  // A file that cannot be opened still gives an object, with opened unset and the error filled in,
  // because a null would leave Take waiting.
  if (!reader) return month;
  month->opened = true;
  EventRecord record;
  for (;;) {
    switch (reader->Next(record)) {
      case ReadResult::kRecord:
        month->Add(record);
        // This continues the outer loop; the breaks below leave only the switch and reach the
        // return. Records read before a cut are kept.
        continue;
      case ReadResult::kCutShort:
        month->cut_short = true;
        break;
      case ReadResult::kEnd:
        break;
    }
    return month;
  }
}

MonthPrefetch::MonthPrefetch(std::vector<std::filesystem::path> files, unsigned threads,
                             size_t look_ahead)
    : files_(std::move(files)), look_ahead_(std::max<size_t>(1, look_ahead)) {
  months_.resize(files_.size());
  threads =
      std::clamp<unsigned>(threads, 1, static_cast<unsigned>(std::max<size_t>(1, files_.size())));
  for (unsigned t = 0; t < threads; ++t) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // no threads to be had (a browser page): Take reads the months itself
    }
  }
}

MonthPrefetch::~MonthPrefetch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so that a worker about to wait cannot miss the wake-up.
    stop_ = true;
  }
  room_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void MonthPrefetch::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Files are started in order, so the months held are always the next
    // ones to be taken and the one taken next is never crowded out.
    room_.wait(lock,
               [&] { return stop_ || next_ >= files_.size() || next_ < taken_ + look_ahead_; });
    if (stop_ || next_ >= files_.size()) return;
    // With a look-ahead of 2 and nothing taken, files 0 and 1 start; file 2 waits for Take(0).
    const size_t i = next_++;
    lock.unlock();
    auto month = ParseMonth(files_[i]);
    lock.lock();
    months_[i] = std::move(month);
    ready_.notify_all();
  }
}

std::unique_ptr<ParsedMonth> MonthPrefetch::Take(size_t i) {
  if (workers_.empty()) {
    taken_ = std::max(taken_, i + 1);
    return ParseMonth(files_[i]);
  }
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [&] { return months_[i] != nullptr; });
  auto month = std::move(months_[i]);
  // The maximum keeps the window from moving back when months are taken out of order.
  taken_ = std::max(taken_, i + 1);
  lock.unlock();
  room_.notify_all();
  return month;
}

}  // namespace quavis
