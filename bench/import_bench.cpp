// Catalog import into the monthly files of a scratch home, per format, and
// again into a home that holds it: events taken per second, every file
// synced as the import does it.
//
//   bench_import_bench --catalog=FILE   (or QUAVIS_CATALOG=FILE)
//
// The catalog (time,latitude,longitude,depth_km,magnitude,... CSV) is read as
// it is, and written once more as QuakeML and as GeoJSON of the same events.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/catalog_main.h"
#include "bench/scratch_dir.h"
#include "import/import.h"

namespace quavis {
namespace {

namespace fs = std::filesystem;

// Filled by main before the benchmarks run; while it is empty each of them skips itself with an
// error.
std::string g_catalog;

// The catalog's rows as fields: time, latitude, longitude, depth, magnitude.
std::vector<std::vector<std::string>> CatalogRows() {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(g_catalog);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    // Splits at plain commas, without quoting, and ignores what follows the fifth field. The break
    // must come before the step, where npos + 1 would wrap to 0 and start the line again. A line
    // "t,36.1,-120.2,5" gives four fields and is dropped below.
    for (size_t start = 0, comma; fields.size() < 5; start = comma + 1) {
      comma = line.find(',', start);
      fields.push_back(line.substr(start, comma - start));
      if (comma == std::string::npos) break;
    }
    if (fields.size() == 5) rows.push_back(std::move(fields));
  }
  return rows;
}

// Reads numbers at fixed offsets, so the text must keep exactly the layout below. For
// 1970-01-02T00:00:01.500Z the day count is 1 and in_day is 1.5, which gives 86400000 + 1500 =
// 86401500.
int64_t UnixMilliseconds(const std::string& iso) {
  // YYYY-MM-DDTHH:MM:SS.fffZ
  using namespace std::chrono;
  const int y = std::atoi(iso.c_str()), mo = std::atoi(iso.c_str() + 5),
            d = std::atoi(iso.c_str() + 8);
  const sys_days day{year{y} / month{static_cast<unsigned>(mo)} / static_cast<unsigned>(d)};
  const double in_day = std::atoi(iso.c_str() + 11) * 3600.0 + std::atoi(iso.c_str() + 14) * 60.0 +
                        std::atof(iso.c_str() + 17);
  // The LL factor makes the product 64 bits wide, and adding 0.5 before the cast rounds to the
  // nearest millisecond.
  return day.time_since_epoch().count() * 86400000LL + static_cast<int64_t>(in_day * 1000 + 0.5);
}

// Writes the catalog in the given format on the first call and returns the same path after that.
// The format doubles as the file extension; a value other than xml takes the GeoJSON branch.
const fs::path& Converted(const char* format) {
  static ScratchDir dir("quavis-import-bench-");
  static std::optional<fs::path> xml, json;
  std::optional<fs::path>& file = std::strcmp(format, "xml") == 0 ? xml : json;
  if (file) return *file;
  file = dir.path() / (std::string("catalog.") + format);
  std::ofstream out(*file);
  const auto rows = CatalogRows();
  // Compares the paths held, not the slots: xml is either unset or ends in .xml, so it cannot
  // equal catalog.geojson.
  if (file == xml) {
    out << "<?xml version=\"1.0\"?>\n<q:quakeml xmlns:q=\"http://quakeml.org/xmlns/quakeml/1.2\" "
           "xmlns=\"http://quakeml.org/xmlns/bed/1.2\">\n<eventParameters publicID=\"smi:b\">\n";
    long n = 0;
    for (const auto& r : rows) {
      ++n;
      out << "<event publicID=\"smi:b/" << n << "\"><type>earthquake</type>"
          << "<preferredOriginID>smi:b/o" << n << "</preferredOriginID>"
          << "<origin publicID=\"smi:b/o" << n << "\"><time><value>" << r[0]
          << "</value></time><latitude><value>" << r[1] << "</value></latitude><longitude><value>"
          << r[2] << "</value></longitude><depth><value>" << r[3]
          << "000</value></depth></origin><magnitude publicID=\"smi:b/m" << n << "\"><mag><value>"
          << r[4] << "</value></mag><type>ml</type></magnitude></event>\n";
    }
    out << "</eventParameters>\n</q:quakeml>\n";
  } else {
    out << "{\"type\":\"FeatureCollection\",\"features\":[";
    bool first = true;
    long n = 0;
    // GeoJSON puts longitude before latitude, so r[2] goes ahead of r[1].
    for (const auto& r : rows) {
      out << (first ? "" : ",") << "{\"type\":\"Feature\",\"properties\":{\"mag\":" << r[4]
          << ",\"time\":" << UnixMilliseconds(r[0])
          << ",\"type\":\"earthquake\",\"status\":\"reviewed\"},\"geometry\":{\"type\":\"Point\","
             "\"coordinates\":["
          << r[2] << ',' << r[1] << ',' << r[3] << "]},\"id\":\"b" << ++n << "\"}\n";
      first = false;
    }
    out << "]}\n";
  }
  // The stream closes as the function returns, so the caller finds the file complete.
  return *file;
}

void Import(benchmark::State& state, const fs::path& catalog) {
  long events = 0;
  for (auto _ : state) {
    // Each iteration needs a new home: in a used one the events would count as already there, as
    // in BM_ReimportCsv.
    ScratchDir home("quavis-import-bench-");
    const ImportResult result = ImportCatalog(home.path(), catalog, std::nullopt);
    if (result.failure != ImportResult::Failure::kNone) {
      state.SkipWithError(result.error.c_str());
      return;
    }
    events += result.report.imported;
  }
  // The sum already covers all iterations, so it is not multiplied by them.
  state.SetItemsProcessed(events);
}

void BM_ImportCsv(benchmark::State& state) {
  if (g_catalog.empty()) return state.SkipWithError("no catalog: pass --catalog=FILE");
  Import(state, g_catalog);
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond);

// Into a home that holds the catalog already: every event is there, no
// file changes.
void BM_ReimportCsv(benchmark::State& state) {
  if (g_catalog.empty()) return state.SkipWithError("no catalog: pass --catalog=FILE");
  ScratchDir home("quavis-import-bench-");
  // Fills the home before the loop, outside the timing.
  if (ImportCatalog(home.path(), g_catalog, std::nullopt).failure != ImportResult::Failure::kNone) {
    return state.SkipWithError("the first import failed");
  }
  long events = 0;
  for (auto _ : state) {
    const ImportResult result = ImportCatalog(home.path(), g_catalog, std::nullopt);
    // A pass that imports something is not the work measured here, so it stops the benchmark
    // instead of skewing the rate.
    if (result.failure != ImportResult::Failure::kNone || result.report.imported != 0) {
      return state.SkipWithError("the second import changed something");
    }
    events += result.report.already_there;
  }
  state.SetItemsProcessed(events);
}
BENCHMARK(BM_ReimportCsv)->Unit(benchmark::kMillisecond);

void BM_ImportQuakeMl(benchmark::State& state) {
  if (g_catalog.empty()) return state.SkipWithError("no catalog: pass --catalog=FILE");
  // The argument is evaluated before Import starts its loop, so the conversion is not timed.
  Import(state, Converted("xml"));
}
BENCHMARK(BM_ImportQuakeMl)->Unit(benchmark::kMillisecond);

void BM_ImportGeoJson(benchmark::State& state) {
  if (g_catalog.empty()) return state.SkipWithError("no catalog: pass --catalog=FILE");
  Import(state, Converted("geojson"));
}
BENCHMARK(BM_ImportGeoJson)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quavis

int main(int argc, char** argv) {
  // The option on the command line is read after the environment and so wins over it.
  return quavis::RunBenchmarksWithCatalog(argc, argv, &quavis::g_catalog);
}
