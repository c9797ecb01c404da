#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/console.h"
#include "common/eventfile.h"

namespace quavis {

// The texts an event shows in its status line, as printed.
struct EventForms {
  std::string_view day, time;
  std::string_view magnitude, longitude, latitude;  // numeric print forms; " ? " unknown
};

// The records of one event file, read ahead of their playback, with their
// print forms and, given a pixel map, their pixels made by the thread that
// read them.
class ParsedMonth {
 public:
  explicit ParsedMonth(const PixelMap* map = nullptr) : map_(map ? *map : PixelMap{}) {}

  bool opened = false;
  std::string error;  // why it did not open
  bool cut_short = false;

  enum Text { kDay, kTime, kMagnitude, kLongitude, kLatitude, kTexts };
  using Lengths = std::array<uint8_t, kTexts>;  // a text item holds at most 255

  size_t size() const { return events_.size(); }
  // The i-th record; its texts stay valid as long as this month.
  EventRecord operator[](size_t i) const;
  // Its texts as shown, valid as long as this month.
  EventForms Forms(size_t i) const;
  const Lengths& TextLengths(size_t i) const { return events_[i].lengths; }
  // Where the pixel map puts it.
  PixelPoint Pixel(size_t i) const { return events_[i].pixel; }
  float Magnitude(size_t i) const { return events_[i].magnitude; }
  bool MagnitudeUnknown(size_t i) const { return events_[i].magnitude_unknown; }

  const PixelMap& pixel_map() const { return map_; }

  void Reserve(size_t events, size_t text_bytes);
  void Add(const EventRecord& record);

 private:
  struct Event {
    float magnitude, longitude, latitude;
    PixelPoint pixel;
    uint32_t texts;  // day, time and the three forms, one after the other in texts_
    Lengths lengths;
    bool magnitude_unknown;
  };
  std::string_view TextOf(const Event& e, Text t) const;
  PixelMap map_;
  std::vector<Event> events_;
  std::string texts_;
};

// Reads a list of event files on worker threads, in order and at most
// look_ahead files ahead of the one taken last, so that playback never waits
// for parsing and only a few months are held at a time; besides the next
// month, no month is started while the files of those held and being read
// come to byte_budget or more, so a catalog of large months is held by
// bytes, not by months. Where no thread can be started, each month is read
// when it is taken.
class MonthPrefetch {
 public:
  MonthPrefetch(std::vector<std::filesystem::path> files, unsigned threads, size_t look_ahead,
                std::vector<double> sizes = {}, double byte_budget = 0,
                std::optional<PixelMap> map = std::nullopt);
  ~MonthPrefetch();
  MonthPrefetch(const MonthPrefetch&) = delete;
  MonthPrefetch& operator=(const MonthPrefetch&) = delete;

  // Month i, waiting until it is read. Months are taken in order, each once.
  std::unique_ptr<ParsedMonth> Take(size_t i);

 private:
  void Work();

  const std::vector<std::filesystem::path> files_;
  const size_t look_ahead_;
  const std::vector<double> sizes_;  // each file's bytes (none: no budget)
  const double byte_budget_;
  const std::optional<PixelMap> map_;
  double bytes_ahead_ = 0;  // of the months started and not yet taken
  std::mutex mutex_;
  std::condition_variable ready_;  // a month was read
  std::condition_variable room_;   // a month was taken, or stop
  std::vector<std::unique_ptr<ParsedMonth>> months_;
  size_t next_ = 0;   // the next file a worker starts on
  size_t taken_ = 0;  // months taken so far
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

// The processors this process may run on (its affinity), at least 1.
unsigned UsableCores();

// Reads one event file whole, its events mapped to pixels by map if given.
std::unique_ptr<ParsedMonth> ParseMonth(const std::filesystem::path& file,
                                        const PixelMap* map = nullptr);

}  // namespace quavis
