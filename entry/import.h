#pragma once

#include <array>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "common/month_table.h"

namespace quavis {

// What an import did: events per monthly file, and the rows it left out.
struct ImportReport {
  std::array<long, kMonthCount> per_month{};  // events appended, by month row
  long imported = 0;
  long below_floor = 0;
  long outside_table = 0;
  long no_magnitude = 0;
  long not_earthquake = 0;
  std::vector<long> unreadable_lines;  // line numbers in the catalog file
  // Set when writing an event file failed (disk full, size limit): the
  // import stopped there, and the counts are what is on disk.
  std::string write_error;
  // Side files that took the unreadable end of an event file.
  std::vector<std::string> set_aside;
};

// Appends every event of a catalog file to its monthly event file in the
// installation directory home (day, time HHMM in UTC, magnitude, longitude,
// latitude). Reads the ComCat CSV (time,latitude,longitude,depth,mag,...),
// the FDSN event text format ('|' separated, header line starting with #)
// and CSV with a magnitude column. Rows are taken whole or not at all.
// Returns nothing, with the reason, when the file cannot be read as a
// catalog.
std::optional<ImportReport> ImportCatalog(const std::filesystem::path& home,
                                          const std::filesystem::path& catalog,
                                          std::optional<float> min_magnitude, std::string* error);

void PrintImportReport(const ImportReport& report, std::optional<float> min_magnitude,
                       std::ostream& out);

// seisin --import FILE [--min-mag M] [--home DIR]; returns the exit status.
int ImportMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quavis
