#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/eventfile.h"

namespace quavis {

// The texts an event shows in its status line, as printed.
struct EventForms {
  std::string_view day, time;
  std::string_view magnitude, longitude, latitude;  // numeric print forms; " ? " unknown
};

// The records of one event file, read ahead of their playback, with their
// print forms made by the thread that read them.
class ParsedMonth {
 public:
  bool opened = false;
  std::string error;  // why it did not open
  bool cut_short = false;

  size_t size() const { return events_.size(); }
  // The i-th record; its texts stay valid as long as this month.
  EventRecord operator[](size_t i) const;
  // Its texts as shown, valid as long as this month.
  EventForms Forms(size_t i) const;
  // Bytes held, for the read-ahead's budget.
  size_t bytes() const { return events_.capacity() * sizeof(Event) + texts_.capacity(); }

  void Add(const EventRecord& record);

 private:
  enum Text { kDay, kTime, kMagnitude, kLongitude, kLatitude, kTexts };
  struct Event {
    float magnitude, longitude, latitude;
    uint32_t texts;  // day, time and the three forms, one after the other in texts_
    std::array<uint8_t, kTexts> lengths;  // a text item holds at most 255
    bool magnitude_unknown;
  };
  std::string_view TextOf(const Event& e, Text t) const;
  std::vector<Event> events_;
  std::string texts_;
};

// Reads a list of event files on worker threads, in order and at most
// look_ahead files ahead of the one taken last, so that playback never waits
// for parsing and only a few months are held at a time. Where no thread can
// be started, each month is read when it is taken.
class MonthPrefetch {
 public:
  MonthPrefetch(std::vector<std::filesystem::path> files, unsigned threads, size_t look_ahead);
  ~MonthPrefetch();
  MonthPrefetch(const MonthPrefetch&) = delete;
  MonthPrefetch& operator=(const MonthPrefetch&) = delete;

  // Month i, waiting until it is read. Months are taken in order, each once.
  std::unique_ptr<ParsedMonth> Take(size_t i);

 private:
  void Work();

  const std::vector<std::filesystem::path> files_;
  const size_t look_ahead_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a month was read
  std::condition_variable room_;   // a month was taken, or stop
  std::vector<std::unique_ptr<ParsedMonth>> months_;
  size_t next_ = 0;   // the next file a worker starts on
  size_t taken_ = 0;  // months taken so far
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

// Reads one event file whole.
std::unique_ptr<ParsedMonth> ParseMonth(const std::filesystem::path& file);

}  // namespace quavis
