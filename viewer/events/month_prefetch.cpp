#include "viewer/events/month_prefetch.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

#include "common/numform.h"

namespace quavis {

std::string_view ParsedMonth::TextOf(const Event& e, Text t) const {
  size_t at = e.texts;
  for (int k = 0; k < t; ++k) at += e.lengths[k];
  return std::string_view(texts_).substr(at, e.lengths[t]);
}

EventRecord ParsedMonth::operator[](size_t i) const {
  const Event& e = events_[i];
  EventRecord r;
  r.day = TextOf(e, kDay);
  r.time = TextOf(e, kTime);
  r.magnitude = e.magnitude;
  r.longitude = e.longitude;
  r.latitude = e.latitude;
  r.magnitude_unknown = e.magnitude_unknown;
  return r;
}

EventForms ParsedMonth::Forms(size_t i) const {
  const Event& e = events_[i];
  const char* p = texts_.data() + e.texts;
  std::string_view texts[kTexts];
  for (int k = 0; k < kTexts; ++k) {
    texts[k] = std::string_view(p, e.lengths[k]);
    p += e.lengths[k];
  }
  return {texts[kDay], texts[kTime], texts[kMagnitude], texts[kLongitude], texts[kLatitude]};
}

namespace {

// The print form of a number read: from its digits where they decide it.
std::string_view FormOf(const Decimal& digits, float value, char* out) {
  size_t n = digits.valid ? DecimalForm(digits, out) : 0;
  if (n == 0) n = FormatNumber(value, out);
  return std::string_view(out, n);
}

}  // namespace

void ParsedMonth::Add(const EventRecord& r) {
  // The five texts side by side, then onto texts_ at once.
  char texts[2 * 255 + 3 * kNumberFormMax];
  char* p = texts;
  Event e;
  auto put = [&](Text t, std::string_view text) {
    for (char c : text) *p++ = c;  // a day or a time: a few characters
    e.lengths[t] = static_cast<uint8_t>(text.size());
  };
  // A number's form is made in place.
  auto form = [&](Text t, const Decimal& digits, float value) {
    const size_t n = FormOf(digits, value, p).size();
    p += n;
    e.lengths[t] = static_cast<uint8_t>(n);
  };
  put(kDay, r.day);
  put(kTime, r.time);
  if (r.magnitude_unknown) {
    put(kMagnitude, " ? ");
  } else {
    form(kMagnitude, r.magnitude_digits, r.magnitude);
  }
  form(kLongitude, r.longitude_digits, r.longitude);
  form(kLatitude, r.latitude_digits, r.latitude);
  e.magnitude = r.magnitude;
  e.longitude = r.longitude;
  e.latitude = r.latitude;
  e.pixel = map_({r.longitude, r.latitude});
  e.texts = static_cast<uint32_t>(texts_.size());
  e.magnitude_unknown = r.magnitude_unknown;
  texts_.append(texts, static_cast<size_t>(p - texts));
  events_.push_back(e);
}

void ParsedMonth::Reserve(size_t events, size_t text_bytes) {
  events_.reserve(events);
  texts_.reserve(text_bytes);
}

std::unique_ptr<ParsedMonth> ParseMonth(const std::filesystem::path& file, const PixelMap* map) {
  auto month = std::make_unique<ParsedMonth>(map);
  auto reader = EventReader::Open(file, &month->error);
  if (!reader) return month;
  month->opened = true;
  // A record of a data file is about 32 bytes, its texts as shown nearly
  // as many: room for them at once spares a large month its copies.
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(file, ec);
  if (!ec) month->Reserve(bytes / 30 + 16, bytes);
  EventRecord record;
  for (;;) {
    switch (reader->Next(record)) {
      case ReadResult::kRecord:
        month->Add(record);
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

unsigned UsableCores() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return std::max(1, CPU_COUNT(&set));
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

MonthPrefetch::MonthPrefetch(std::vector<std::filesystem::path> files, unsigned threads,
                             size_t look_ahead, std::vector<double> sizes, double byte_budget,
                             std::optional<PixelMap> map)
    : files_(std::move(files)),
      look_ahead_(std::max<size_t>(1, look_ahead)),
      sizes_(std::move(sizes)),
      byte_budget_(sizes_.size() == files_.size() ? byte_budget : 0),
      map_(map) {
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
    room_.wait(lock, [&] {
      if (stop_ || next_ >= files_.size()) return true;
      if (next_ >= taken_ + look_ahead_) return false;
      return next_ == taken_ || byte_budget_ <= 0 || bytes_ahead_ < byte_budget_;
    });
    if (stop_ || next_ >= files_.size()) return;
    const size_t i = next_++;
    if (byte_budget_ > 0) bytes_ahead_ += sizes_[i];
    lock.unlock();
    auto month = ParseMonth(files_[i], map_ ? &*map_ : nullptr);
    lock.lock();
    months_[i] = std::move(month);
    ready_.notify_all();
  }
}

std::unique_ptr<ParsedMonth> MonthPrefetch::Take(size_t i) {
  if (workers_.empty()) {
    taken_ = std::max(taken_, i + 1);
    return ParseMonth(files_[i], map_ ? &*map_ : nullptr);
  }
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [&] { return months_[i] != nullptr; });
  auto month = std::move(months_[i]);
  taken_ = std::max(taken_, i + 1);
  if (byte_budget_ > 0) bytes_ahead_ -= sizes_[i];
  lock.unlock();
  room_.notify_all();
  return month;
}

}  // namespace quavis
