// The catalog importer on any bytes, in whatever format they sniff as: every
// new event it reports is a record of a monthly file it names, every monthly
// file reads back whole, and nothing else is written.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "common/eventfile.h"
#include "fuzz/fuzz_scratch.h"
#include "import/import.h"
#include "import/month_files.h"

using quavis::fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quavis::fuzzing::ClearScratch();
  const auto home = quavis::fuzzing::ScratchDir() / "home";
  std::filesystem::create_directory(home);
  const auto catalog = quavis::fuzzing::PutFile("catalog", data, size);
  const auto result =
      quavis::ImportCatalog(home, catalog, size % 3 ? std::optional<float>() : 2.5f);
  Check(result.failure != quavis::ImportResult::Failure::kWriteFailed);
  const quavis::ImportReport& report = result.report;
  if (result.failure == quavis::ImportResult::Failure::kNotACatalog) Check(report.imported == 0);
  // Into an empty home each event that is not a revision of another is one
  // record, in the file of a month the report names.
  std::set<std::string> months;
  long total = 0;
  for (const auto& [month, count] : report.per_month) {
    Check(count > 0);
    Check(months.insert(quavis::MonthFileOf(month)).second);
    total += count;
  }
  Check(total == report.imported && report.imported == report.fresh + report.revised);
  long records = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(home, ec)) {
    const std::string name = entry.path().filename().string();
    // Beside a month file, the index of the catalog ids it holds.
    if (name.ends_with(".ids")) {
      Check(months.count(name.substr(0, name.size() - 4)) == 1);
      continue;
    }
    Check(months.count(name) == 1);
    auto reader = quavis::EventReader::Open(entry.path(), nullptr);
    Check(reader.has_value());
    quavis::EventRecord r;
    quavis::ReadResult last;
    while ((last = reader->Next(r)) == quavis::ReadResult::kRecord) {
      // Day and time are digits: no quote that would swallow the records after.
      Check(r.day.size() == 2 && r.time.size() == 4);
      Check(r.day.find_first_not_of("0123456789") == std::string::npos);
      Check(r.time.find_first_not_of("0123456789") == std::string::npos);
      ++records;
    }
    Check(last == quavis::ReadResult::kEnd);
  }
  Check(records == report.fresh);
  return 0;
}
