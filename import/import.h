#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "import/catalog_event.h"

namespace quavis {

// How many events one reason left out, and the first of their numbers.
struct SkipCount {
  static constexpr size_t kKept = 20;
  long count = 0;
  std::vector<long> numbers;  // lines or events, at most kKept
};

// What the import changed in one month file.
struct MonthChange {
  long added = 0;      // new events
  long revised = 0;    // records rewritten, or moved here from another month
  long moved_in = 0;   // of revised: records that came from another month's file
  long moved_out = 0;  // records that went to another month's file
  // Nothing added or taken, but records put in time order (one appended
  // in the dialogue after the import, say).
  bool reordered = false;
};

// What an import did: events per monthly file, and the events it left out.
struct ImportReport {
  // Records written (new and revised), by calendar month (year * 12 + month - 1).
  std::map<int, long> per_month;
  std::map<int, MonthChange> changes;  // every month file that changed
  long imported = 0;                   // fresh + revised
  long fresh = 0;
  long revised = 0;
  long already_there = 0;
  std::array<SkipCount, kSkipReasons> skipped{};
  std::set<int> collided_months;   // refused: their file holds another century's month
  bool numbered_by_event = false;  // QuakeML, GeoJSON: numbers count events, not lines
  // Side files that took the unreadable end of an event file.
  std::vector<std::string> set_aside;

  const SkipCount& of(Skip reason) const { return skipped[static_cast<size_t>(reason)]; }
};

struct ImportResult {
  enum class Failure {
    kNone,
    kNotACatalog,  // the content is none of the formats; nothing was written
    kNotAFile,     // a FIFO, a pipe or a device: refused unread
    kBroken,       // the catalog could not be read to its end; the events before are written
    kWriteFailed,  // an event file could not be written: the import stopped there, and the
                   // report counts what is on disk
    kFetchFailed,  // the URL gave no catalog (an HTTP error, no connection); nothing was written
  };
  ImportReport report;
  Failure failure = Failure::kNone;
  std::string error;
};

// Merges every event of a catalog file into the monthly event file of its
// month, EQ<MON><YY>.DAT in the installation directory home (day, time HHMM in
// UTC, magnitude, longitude, latitude), for any month of any year: in
// origin-time order, each event once (by its ids, else by its time to the
// second, magnitude and epicentre), a later revision in place of the
// record. The format is taken from the content: QuakeML 1.2, GeoJSON, the
// ComCat CSV, the FDSN event text format or CSV with a magnitude column.
// Each month file is replaced whole (written beside it, synced, renamed);
// the report counts only what is in place. waiting is told the file a write
// has waited a second for, while another program writes to it.
ImportResult ImportCatalog(const std::filesystem::path& home, const std::filesystem::path& catalog,
                           std::optional<float> min_magnitude,
                           const std::function<void(const std::filesystem::path&)>& waiting = {});

// The same for the catalog an http:// or https:// URL answers with (see
// Fetch); the messages name the URL.
ImportResult ImportUrl(const std::filesystem::path& home, const std::string& url,
                       std::optional<float> min_magnitude,
                       const std::function<void(const std::filesystem::path&)>& waiting = {});

// "2 new, 1 moved in", "re-ordered", or "" for a month nothing was done to.
std::string MonthChangeText(const MonthChange& change);

void PrintImportReport(const ImportReport& report, std::optional<float> min_magnitude,
                       std::ostream& out);

// What seisin --import FILE [--min-mag M] [--home DIR] asks for.
struct ImportRequest {
  std::filesystem::path home;
  std::string file;
  std::optional<float> min_magnitude;
};

// Runs the import and prints its report; returns the exit status.
int ImportMain(const ImportRequest& request, std::ostream& out, std::ostream& err);

}  // namespace quavis
