/*
 * Puts an event's values on row 1 as seven items, either print by print or as one composed row.
 * Columns and colours come from a single table, whose order TextsOf and the lengths in
 * DeferredStatus::Show must follow. A line that fits the row is composed; a wider one goes through
 * the separate prints. The deferred form keeps only a range of event indices and composes the row
 * when Write is called, so indices shown during one hold must rise one by one.
 */
#include "viewer/events/status_line.h"

#include <algorithm>
#include <array>

namespace quavis {

namespace {

struct Item {
  int column;
  int colour;
};

constexpr std::array<Item, 7> kItems{{
    {1, 2},    // M
    {3, 2},    // magnitude
    {9, 14},   // day
    {12, 14},  // caption
    {20, 3},   // time
    {26, 2},   // longitude
    {36, 2},   // latitude
}};

using Texts = std::array<std::string_view, kItems.size()>;

Texts TextsOf(const EventForms& e, std::string_view caption) {
  return {"M", e.magnitude, e.day, caption, e.time, e.longitude, e.latitude};
}

using Lengths = std::array<size_t, kItems.size()>;

bool FitsTheRow(const Lengths& lengths) {
  for (size_t k = 0; k < kItems.size(); ++k) {
    // With 80 columns, the latitude at column 36 may take 81 - 36 = 45 characters, which fill
    // columns 36 to 80.
    if (lengths[k] > static_cast<size_t>(Console::kColumns + 1 - kItems[k].column)) return false;
  }
  return true;
}

Lengths LengthsOf(const Texts& texts) {
  Lengths lengths;
  for (size_t k = 0; k < kItems.size(); ++k) lengths[k] = texts[k].size();
  return lengths;
}

using Cells = unsigned __int128;  // a bit a column

// Bit c - 1 stands for column c: column 3 and length 4 give 1111 shifted by 2, columns 3 to 6. An
// empty text gives no bits. Callers check FitsTheRow first, which keeps the shifts within the
// type.
Cells Span(int column, size_t length) { return ((Cells{1} << length) - 1) << (column - 1); }

Cells CellsOf(const Texts& texts) {
  Cells cells = 0;
  for (size_t k = 0; k < kItems.size(); ++k) cells |= Span(kItems[k].column, texts[k].size());
  return cells;
}

// Where the cursor and colour are after the last item ends its line.
void LeaveCursor(Console& con) {
  con.LocateCursor(2, 1);
  con.SetTextColour(kItems.back().colour);
}

}  // namespace

void PrintStatusItems(Console& con, const EventForms& event, std::string_view caption) {
  const Texts texts = TextsOf(event, caption);
  for (size_t k = 0; k < kItems.size(); ++k) {
    con.LocateCursor(1, kItems[k].column);
    con.SetTextColour(kItems[k].colour);
    con.PrintText(texts[k], true);
  }
}

void ShowStatus(Console& con, const EventForms& event, std::string_view caption) {
  const Texts texts = TextsOf(event, caption);
  if (!FitsTheRow(LengthsOf(texts))) {
    PrintStatusItems(con, event, caption);
    return;
  }
  RowCells row;
  // Same order as the prints, so a later item wins where an earlier one runs into its column.
  for (size_t k = 0; k < kItems.size(); ++k) row.Put(kItems[k].column, texts[k], kItems[k].colour);
  con.WriteRow(1, row);
  LeaveCursor(con);
}

// The month and the caption's characters are referred to, not copied; they must outlive this
// object, whose destructor may still need them.
DeferredStatus::DeferredStatus(Console& con, const ParsedMonth& month, std::string_view caption)
    : con_(con), month_(month), caption_(caption) {}

DeferredStatus::~DeferredStatus() {
  if (holding_) con_.WriteDeferred();
}

void DeferredStatus::Show(size_t i) {
  if (!con_.holds_back_text()) {
    PrintStatusItems(con_, month_.Forms(i), caption_);
    return;
  }
  using T = ParsedMonth::Text;
  const ParsedMonth::Lengths& n = month_.TextLengths(i);
  const Lengths lengths = {1,           n[T::kMagnitude], n[T::kDay],     caption_.size(),
                           n[T::kTime], n[T::kLongitude], n[T::kLatitude]};
  if (!FitsTheRow(lengths)) {
    ShowStatus(con_, month_.Forms(i), caption_);  // writes what is held back first
    return;
  }
  if (!holding_) {
    // Registered once per hold; later events only extend the range.
    con_.Defer(1, this);
    holding_ = true;
    first_ = i;
    std::fill(std::begin(widest_), std::end(widest_), 0);
  }
  last_ = i;
  for (size_t k = 0; k < kItems.size(); ++k) widest_[k] = std::max(widest_[k], lengths[k]);
  // The text waits but the cursor moves now, so output that follows starts where it would after a
  // real print.
  LeaveCursor(con_);
}

void DeferredStatus::Write() {
  if (!holding_) return;
  holding_ = false;
  Cells all = 0;
  // Items start at fixed columns, so the longest text of each covers all its shorter ones.
  for (size_t k = 0; k < kItems.size(); ++k) all |= Span(kItems[k].column, widest_[k]);
  // Back from the last event until the events from `from` on cover every
  // cell written; the ones before are written over wherever they wrote.
  size_t from = last_;
  // If events 4 to 9 are held and 9 leaves a cell bare that 8 fills, the walk stops at 8 and
  // events 4 to 7 are skipped.
  for (Cells covered = CellsOf(TextsOf(month_.Forms(from), caption_));
       (covered & all) != all && from > first_;) {
    covered |= CellsOf(TextsOf(month_.Forms(--from), caption_));
  }
  RowCells row;
  // Oldest first, so newer values lie on top and only longer tails show through.
  for (size_t i = from; i <= last_; ++i) {
    const Texts texts = TextsOf(month_.Forms(i), caption_);
    for (size_t k = 0; k < kItems.size(); ++k) {
      row.Put(kItems[k].column, texts[k], kItems[k].colour);
    }
  }
  con_.WriteRow(1, row);
}

}  // namespace quavis
