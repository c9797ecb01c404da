#pragma once

#include <cstddef>
#include <string_view>

#include "common/console.h"
#include "viewer/events/month_prefetch.h"

namespace quavis {

// Row 1 of the playback: "M", the magnitude, day, the month's caption, time,
// longitude and latitude, each printed at its column and ending its line.
// Row 1 is written over, not blanked: the tail of a longer value of the
// event before stays visible.
void ShowStatus(Console& con, const EventForms& event, std::string_view caption);
// The same as seven prints, one an item.
void PrintStatusItems(Console& con, const EventForms& event, std::string_view caption);

// The status lines of a month's events, held back until the screen is seen:
// only the last events whose cells cover every cell written since are then
// written, which leaves row 1 as writing each in turn would. An event whose
// line would wrap past the row is printed at once, and so is each one when
// the console holds back no text.
class DeferredStatus : public Console::DeferredRow {
 public:
  DeferredStatus(Console& con, const ParsedMonth& month, std::string_view caption);
  ~DeferredStatus();
  DeferredStatus(const DeferredStatus&) = delete;
  DeferredStatus& operator=(const DeferredStatus&) = delete;

  // The status line of event i; the cursor and colour are left as printing
  // it leaves them.
  void Show(size_t i);
  void Write() override;

 private:
  static constexpr int kItemCount = 7;
  Console& con_;
  const ParsedMonth& month_;
  const std::string_view caption_;
  bool holding_ = false;
  size_t first_ = 0, last_ = 0;     // the events held back
  size_t widest_[kItemCount] = {};  // each item's longest text among them
};

}  // namespace quavis
