#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "import/month_merge.h"

namespace quavis {

// An event of the catalog waiting for its month to be merged.
struct SpooledEvent {
  long number = 0;  // its line or event number in the catalog
  StoredEvent event;
};

// The events a catalog gives, kept by month in an unnamed file, so that an
// import holds one month in memory rather than the whole catalog.
// Consecutive events of one month are one run of the file, so a catalog in
// time order (either way) costs a run per month.
class EventSpool {
 public:
  // The file, when the events outgrow memory, goes in dir (else the
  // system's temporary directory).
  explicit EventSpool(std::filesystem::path dir) : dir_(std::move(dir)) {}
  EventSpool(const EventSpool&) = delete;
  EventSpool& operator=(const EventSpool&) = delete;
  ~EventSpool();

  bool Add(int calendar_month, const SpooledEvent& event, std::string* error);
  // The calendar months that have events, in order.
  std::vector<int> months() const;
  // The events of one month, in catalog order.
  bool Read(int calendar_month, std::vector<SpooledEvent>& events, std::string* error);

 private:
  bool Flush(std::string* error);

  std::filesystem::path dir_;
  int fd_ = -1;
  std::string buffer_;
  uint64_t flushed_ = 0;
  std::map<int, std::vector<std::pair<uint64_t, uint64_t>>> runs_;  // offset, length
};

}  // namespace quavis
