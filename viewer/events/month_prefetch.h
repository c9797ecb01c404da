#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/eventfile.h"

namespace quavis {

// The records of one event file, read ahead of their playback.
class ParsedMonth {
 public:
  bool opened = false;
  std::string error;  // why it did not open
  bool cut_short = false;

  size_t size() const { return events_.size(); }
  // The i-th record; its texts stay valid as long as this month.
  EventRecord operator[](size_t i) const;

  void Add(const EventRecord& record);

 private:
  struct Event {
    float magnitude, longitude, latitude;
    uint32_t texts;                   // day, then time, in texts_
    uint8_t day_length, time_length;  // a text item holds at most 255
    bool magnitude_unknown;
  };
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
