// The catalog importer on any bytes, in whatever format they sniff as: every
// event it reports is in its monthly file, every monthly file reads back
// whole, and nothing else is written.
#include <cstdint>
#include <cstdlib>
#include <map>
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
  std::map<std::string, long> expected;
  long total = 0;
  for (const auto& [month, count] : report.per_month) {
    Check(count > 0);
    Check(expected.emplace(quavis::MonthFileOf(month), count).second);
    total += count;
  }
  Check(total == report.imported);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(home, ec)) {
    const auto found = expected.find(entry.path().filename().string());
    Check(found != expected.end());
    auto reader = quavis::EventReader::Open(entry.path(), nullptr);
    Check(reader.has_value());
    quavis::EventRecord r;
    long n = 0;
    quavis::ReadResult last;
    while ((last = reader->Next(r)) == quavis::ReadResult::kRecord) {
      // Day and time are digits: no quote that would swallow the records after.
      Check(r.day.size() == 2 && r.time.size() == 4);
      Check(r.day.find_first_not_of("0123456789") == std::string::npos);
      Check(r.time.find_first_not_of("0123456789") == std::string::npos);
      ++n;
    }
    Check(last == quavis::ReadResult::kEnd && n == found->second);
    expected.erase(found);
  }
  Check(expected.empty());
  return 0;
}
