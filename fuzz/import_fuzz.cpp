// The catalog importer on any bytes: every event it reports is in its
// monthly file, and every monthly file reads back whole.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/dospath.h"
#include "common/eventfile.h"
#include "common/month_table.h"
#include "entry/import.h"
#include "fuzz/fuzz_scratch.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quavis::fuzzing::ClearScratch();
  const auto home = quavis::fuzzing::ScratchDir() / "home";
  std::filesystem::create_directory(home);
  const auto catalog = quavis::fuzzing::PutFile("catalog.csv", data, size);
  std::string error;
  const auto report =
      quavis::ImportCatalog(home, catalog, size % 3 ? std::optional<float>() : 2.5f, &error);
  if (!report) return 0;
  Check(report->write_error.empty());
  long total = 0;
  const auto months = quavis::MonthTable();
  for (size_t i = 0; i < months.size(); ++i) {
    const auto file = quavis::ResolveDosPath(home, months[i].file);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
      Check(report->per_month[i] == 0);
      continue;
    }
    auto reader = quavis::EventReader::Open(file, nullptr);
    Check(reader.has_value());
    quavis::EventRecord r;
    long n = 0;
    quavis::ReadResult last;
    while ((last = reader->Next(r)) == quavis::ReadResult::kRecord) ++n;
    Check(last == quavis::ReadResult::kEnd && n == report->per_month[i]);
    total += n;
  }
  Check(total == report->imported);
  return 0;
}
