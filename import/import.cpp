#include "import/import.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string_view>

#include "common/eventfile.h"
#include "import/catalog_fields.h"
#include "import/catalog_format.h"
#include "import/csv_catalog.h"
#include "import/geojson_catalog.h"
#include "import/month_files.h"
#include "import/quakeml_catalog.h"

namespace quavis {

namespace {

// Takes each event the reader finds to its month's file, or counts why not.
class ImportSink : public CatalogSink {
 public:
  ImportSink(const std::filesystem::path& home, ImportReport& report,
             std::optional<float> min_magnitude,
             const std::function<void(const std::filesystem::path&)>& waiting)
      : report_(report), min_magnitude_(min_magnitude), files_(home) {
    files_.set_waiting(waiting);
  }

  bool Take(long number, const CatalogEvent& event) override {
    if (!event.earthquake) return Leave(number, Skip::kNotEarthquake);
    if (!event.magnitude) return Leave(number, Skip::kNoMagnitude);
    if (min_magnitude_ && *event.magnitude < *min_magnitude_) {
      return Leave(number, Skip::kBelowFloor);
    }
    char day[8], hhmm[8];
    std::snprintf(day, sizeof day, "%02d", event.time.day);
    std::snprintf(hhmm, sizeof hhmm, "%02d%02d", event.time.hour, event.time.minute);
    switch (files_.Append(
        event.time, {day, hhmm, *event.magnitude, event.longitude, event.latitude}, &error_)) {
      case MonthFiles::Result::kWritten:
        return true;
      case MonthFiles::Result::kCollides:
        return Leave(number, Skip::kCollides);
      case MonthFiles::Result::kFailed:
        return false;
    }
    return false;
  }

  void Skipped(long number, Skip reason) override {
    SkipCount& skip = report_.skipped[static_cast<size_t>(reason)];
    ++skip.count;
    if (skip.numbers.size() < SkipCount::kKept) skip.numbers.push_back(number);
  }

  // Syncs and closes every file; the report then holds what reached the disk.
  bool Finish() {
    const bool ok = files_.Close(error_.empty() ? &error_ : &closing_error_);
    report_.per_month = files_.per_month();
    report_.imported = 0;
    for (const auto& [month, count] : report_.per_month) report_.imported += count;
    report_.collided_months = files_.collided();
    for (const auto& side : files_.set_aside()) report_.set_aside.push_back(side.string());
    return ok;
  }

  const std::string& error() const { return error_; }

 private:
  // Skips and goes on.
  bool Leave(long number, Skip reason) {
    Skipped(number, reason);
    return true;
  }

  ImportReport& report_;
  std::optional<float> min_magnitude_;
  MonthFiles files_;
  std::string error_;
  std::string closing_error_;  // a second failure, after the one reported
};

ReadEnd ReadCatalog(const SniffedCatalog& catalog, CatalogSink& sink, std::string* error) {
  switch (catalog.format) {
    case CatalogFormat::kQuakeMl:
      return ReadQuakeMl(catalog.file.fd(), sink, error);
    case CatalogFormat::kGeoJson:
      return ReadGeoJson(catalog.file.fd(), sink, error);
    case CatalogFormat::kDelimited:
      break;
  }
  return ReadDelimitedCatalog(catalog.file.fd(), sink, error);
}

// "lines 7, 9 and 3 more"
void PrintNumbers(const SkipCount& skip, bool by_event, std::ostream& out) {
  out << ", " << (by_event ? "event" : "line") << (skip.count > 1 ? "s" : "");
  for (size_t i = 0; i < skip.numbers.size(); ++i) out << (i ? ", " : " ") << skip.numbers[i];
  if (skip.count > static_cast<long>(skip.numbers.size())) {
    out << " and " << skip.count - static_cast<long>(skip.numbers.size()) << " more";
  }
}

void PrintMonths(const ImportReport& report, std::ostream& out) {
  for (const auto& [month, count] : report.per_month) {
    const std::string file = MonthFileOf(month);
    out << "  " << file << std::string(14 - std::min<size_t>(file.size(), 13), ' ') << count
        << '\n';
  }
  for (const std::string& side : report.set_aside) {
    out << "  unreadable end of an event file kept in " << side
        << "; new events follow its last readable record\n";
  }
}

std::string SkipText(Skip reason, const ImportReport& report, std::optional<float> min_magnitude) {
  switch (reason) {
    case Skip::kUnreadable:
      return "unreadable";
    case Skip::kNoOrigin:
      return "without an origin";
    case Skip::kNotEarthquake:
      return "not earthquakes";
    case Skip::kNoMagnitude:
      return "with no magnitude";
    case Skip::kBelowFloor: {
      char floor[32];
      std::snprintf(floor, sizeof floor, "%g", min_magnitude.value_or(0));
      return std::string("below magnitude ") + floor;
    }
    case Skip::kCollides: {
      const size_t months = report.collided_months.size();
      std::string text = "in " + std::to_string(months) + (months == 1 ? " month" : " months") +
                         " whose file holds the same month of another century (";
      int shown = 0;
      for (const int month : report.collided_months) {
        if (shown++ == 5) {
          text += ", ...";
          break;
        }
        char ym[32];
        std::snprintf(ym, sizeof ym, "%s%04d-%02d", shown > 1 ? ", " : "", month / 12,
                      month % 12 + 1);
        text += ym;
      }
      return text + ")";
    }
  }
  return {};
}

void PrintSkips(const ImportReport& report, std::optional<float> min_magnitude, std::ostream& out) {
  long skipped = 0;
  for (const SkipCount& skip : report.skipped) skipped += skip.count;
  out << skipped << " events skipped\n";
  for (int i = 0; i < kSkipReasons; ++i) {
    const Skip reason = static_cast<Skip>(i);
    const SkipCount& skip = report.of(reason);
    if (skip.count == 0) continue;
    out << "  " << skip.count << ' ' << SkipText(reason, report, min_magnitude);
    PrintNumbers(skip, report.numbered_by_event, out);
    out << '\n';
  }
}

}  // namespace

ImportResult ImportCatalog(const std::filesystem::path& home, const std::filesystem::path& catalog,
                           std::optional<float> min_magnitude,
                           const std::function<void(const std::filesystem::path&)>& waiting) {
  ImportResult result;
  std::string error;
  bool not_a_file = false;
  const auto sniffed = SniffCatalog(catalog, &error, &not_a_file);
  if (!sniffed) {
    result.failure = not_a_file ? ImportResult::Failure::kNotAFile : ImportResult::Failure::kBroken;
    result.error = error;
    return result;
  }
  result.report.numbered_by_event = sniffed->format != CatalogFormat::kDelimited;
  ImportSink sink(home, result.report, min_magnitude, waiting);
  const ReadEnd end = ReadCatalog(*sniffed, sink, &error);
  const bool closed = sink.Finish();
  if (end == ReadEnd::kNotThisFormat) {
    result.failure = ImportResult::Failure::kNotACatalog;
    result.error =
        catalog.string() + ": not a catalog (" + error + "); expected " + kCatalogFormats;
  } else if (end == ReadEnd::kStopped || !closed) {
    result.failure = ImportResult::Failure::kWriteFailed;
    result.error = sink.error();
  } else if (end == ReadEnd::kBroken) {
    result.failure = ImportResult::Failure::kBroken;
    result.error = catalog.string() + ": " + error;
  }
  return result;
}

void PrintImportReport(const ImportReport& report, std::optional<float> min_magnitude,
                       std::ostream& out) {
  out << report.imported << " events imported\n";
  PrintMonths(report, out);
  PrintSkips(report, min_magnitude, out);
}

int ImportMain(const ImportRequest& request, std::ostream& out, std::ostream& err) {
  out << "Importing " << request.file << " into " << request.home.string() << '\n';
  const ImportResult result =
      ImportCatalog(request.home, request.file, request.min_magnitude, [&err](const auto& file) {
        err << "seisin: waiting for " << file.string() << ": another program is writing to it"
            << std::endl;
      });
  switch (result.failure) {
    case ImportResult::Failure::kNone:
      PrintImportReport(result.report, request.min_magnitude, out);
      return 0;
    case ImportResult::Failure::kNotACatalog:
    case ImportResult::Failure::kNotAFile:
      err << "seisin: " << result.error << '\n';
      return 2;
    case ImportResult::Failure::kBroken:
      // The events before the break are written and synced: say what they are.
      if (result.report.imported > 0) PrintImportReport(result.report, request.min_magnitude, out);
      break;
    case ImportResult::Failure::kWriteFailed:
      // What reached the disk before the failure stays and is counted.
      PrintImportReport(result.report, request.min_magnitude, out);
      err << "seisin: " << result.error << "; the import stopped there\n";
      return 1;
  }
  err << "seisin: " << result.error << '\n';
  return 1;
}

}  // namespace quavis
