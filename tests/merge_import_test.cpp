// Imports merge into the month files: time order, each event once, revisions
// in place, records typed in the dialogue kept, a second import a no-op, and
// a run killed at any moment converging on the rerun.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "import/import.h"
#include "tests/child_process.h"
#include "tests/scratch_dir.h"

namespace quavis {
namespace {

using testing::FileContents;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

struct Quake {
  const char* id;
  long long ms;  // origin time
  double mag, lon, lat;
  long long updated = 0;  // 0: none given
};

std::string GeoJson(const std::vector<Quake>& quakes) {
  std::string json = "{\"type\":\"FeatureCollection\",\"features\":[";
  for (const Quake& q : quakes) {
    char feature[512];
    std::snprintf(feature, sizeof feature,
                  "%s{\"type\":\"Feature\",\"properties\":{\"mag\":%g,\"time\":%lld%s%lld,"
                  "\"ids\":\",%s,\",\"type\":\"earthquake\"},\"geometry\":{\"type\":\"Point\","
                  "\"coordinates\":[%g,%g,8]},\"id\":\"%s\"}",
                  &q == &quakes.front() ? "" : ",", q.mag, q.ms,
                  q.updated ? ",\"updated\":" : ",\"x\":", q.updated, q.id, q.lon, q.lat, q.id);
    json += feature;
  }
  return json + "]}";
}

ImportReport Import(const ScratchDir& home, const std::string& name, const std::string& catalog) {
  WriteBytes(home / name, catalog);
  const auto result = ImportCatalog(home.path(), home / name, std::nullopt);
  EXPECT_EQ(result.failure, ImportResult::Failure::kNone) << result.error;
  std::filesystem::remove(home / name);
  return result.report;
}

// The July 2019 sequence as a search gives it, newest first, into a month
// that holds records typed in the dialogue (one without a readable time).
TEST(MergeImportTest, NewestFirstGoesInTimeOrderAroundTypedRecords) {
  ScratchDir home;
  const std::string typed =
      "05,1200, 2.5 -117.5  35.7 \r\n"
      "?,?, 3 -117  35 \r\n"
      "04,0900, 2 -117.6  35.6 \r\n";  // typed out of order: stays after the one it followed
  WriteBytes(home / "EQJUL19.DAT", typed);
  const std::vector<Quake> newest_first = {
      {"ci38457511", 1562383153040, 7.1, -117.599, 35.77},   // 6 July 03:19
      {"ci38450263", 1562361103340, 5.4, -117.505, 35.705},  // 5 July 21:11
      {"ci38443183", 1562262648490, 6.4, -117.504, 35.705},  // 4 July 17:50
      {"ci38443095", 1562256000000, 1.1, -117.5, 35.7},      // 4 July 16:00
  };
  const ImportReport report = Import(home, "july.geojson", GeoJson(newest_first));
  EXPECT_EQ(report.fresh, 4);
  EXPECT_EQ(ReadBytes(home / "EQJUL19.DAT"),
            "04,1600, 1.1 -117.5  35.7 \r\n"
            "04,1750, 6.4 -117.504  35.705 \r\n"
            "05,1200, 2.5 -117.5  35.7 \r\n"
            "?,?, 3 -117  35 \r\n"
            "04,0900, 2 -117.6  35.6 \r\n"
            "05,2111, 5.4 -117.505  35.705 \r\n"
            "06,0319, 7.1 -117.599  35.77 \r\n");

  // Again: no byte changes, not even the files' times, and the report says so.
  const auto before = FileContents(home.path());
  struct stat st_before {};
  ::stat((home / "EQJUL19.DAT").c_str(), &st_before);
  const ImportReport again = Import(home, "july.geojson", GeoJson(newest_first));
  EXPECT_EQ(again.imported, 0);
  EXPECT_EQ(again.already_there, 4);
  EXPECT_TRUE(again.changes.empty());
  EXPECT_EQ(FileContents(home.path()), before);
  struct stat st_after {};
  ::stat((home / "EQJUL19.DAT").c_str(), &st_after);
  EXPECT_EQ(st_after.st_ino, st_before.st_ino) << "written over";
}

// One event by its ids in QuakeML, GeoJSON and the ComCat CSV, and one
// without ids known by its time to the second, magnitude and epicentre.
TEST(MergeImportTest, AnEventMetInSeveralFormatsIsStoredOnce) {
  ScratchDir home;
  const std::string quakeml =
      "<?xml version=\"1.0\"?>\n<q:quakeml xmlns=\"http://quakeml.org/xmlns/bed/1.2\" "
      "xmlns:q=\"http://quakeml.org/xmlns/quakeml/1.2\" "
      "xmlns:catalog=\"http://anss.org/xmlns/catalog/0.1\"><eventParameters>"
      "<event catalog:eventsource=\"ci\" catalog:eventid=\"38457511\" "
      "publicID=\"quakeml:earthquake.usgs.gov/fdsnws/event/1/query?eventid=ci38457511\">"
      "<origin><time><value>2019-07-06T03:19:53.040Z</value></time><latitude><value>35.77"
      "</value></latitude><longitude><value>-117.599</value></longitude></origin>"
      "<magnitude><mag><value>7.1</value></mag></magnitude>"
      "<creationInfo><creationTime>2019-08-01T00:00:00Z</creationTime></creationInfo></event>"
      "</eventParameters></q:quakeml>\n";
  const ImportReport first = Import(home, "a.xml", quakeml);
  EXPECT_EQ(first.fresh, 1);
  const std::string geojson = GeoJson({{"us70004bn0", 1562383153040, 7.1, -117.599, 35.77}});
  // GeoJSON lists the event under another network's id too.
  std::string both = geojson;
  both.replace(both.find(",us70004bn0,"), 12, ",us70004bn0,ci38457511,");
  const ImportReport second = Import(home, "b.geojson", both);
  EXPECT_EQ(second.already_there, 1);
  const ImportReport third = Import(home, "c.csv",
                                    "time,latitude,longitude,depth,mag,magType,id,updated\n"
                                    "2019-07-06T03:19:53.040Z,35.77,-117.599,8,7.1,mw,"
                                    "us70004bn0,2019-07-01T00:00:00Z\n");
  EXPECT_EQ(third.already_there, 1);
  const char* const kIdless =
      "time,latitude,longitude,mag\n2019-07-04T17:33:49.000Z,35.7081,-117.5038,4\n";
  EXPECT_EQ(Import(home, "d.csv", kIdless).fresh, 1);
  // The same second, magnitude and epicentre to 0.001 degree: the same event.
  EXPECT_EQ(Import(home, "e.csv",
                   "time,latitude,longitude,mag\n2019-07-04T17:33:49.400Z,35.7084,-117.5042,4\n")
                .already_there,
            1);
  EXPECT_EQ(ReadBytes(home / "EQJUL19.DAT"),
            "04,1733, 4 -117.5038  35.7081 \r\n"
            "06,0319, 7.1 -117.599  35.77 \r\n");
}

// A newer version rewrites its record, moving it to another month when its
// time moved there; an older or equal one changes nothing.
TEST(MergeImportTest, ARevisionReplacesItsRecordAndAnOlderOneChangesNothing) {
  ScratchDir home;
  Import(home, "v1.geojson",
         GeoJson({{"nc1", 1564617500000, 3.0, -122.0, 37.0, 100},  // 31 July 23:58:20
                  {"nc2", 1562000000000, 2.0, -121.0, 36.0, 100}}));
  const auto v1 = FileContents(home.path());
  // Older and equal versions with other values: nothing.
  const ImportReport stale = Import(home, "v0.geojson",
                                    GeoJson({{"nc1", 1564617500000, 9.0, -122.0, 37.0, 50},
                                             {"nc2", 1562000000000, 9.0, -121.0, 36.0, 100}}));
  EXPECT_EQ(stale.already_there, 2);
  EXPECT_EQ(FileContents(home.path()), v1);
  // nc2's magnitude is revised; nc1's time moves past midnight into August.
  const ImportReport revised = Import(home, "v2.geojson",
                                      GeoJson({{"nc1", 1564617700000, 3.2, -122.0, 37.0, 200},
                                               {"nc2", 1562000000000, 2.4, -121.0, 36.0, 200}}));
  EXPECT_EQ(revised.revised, 2);
  EXPECT_EQ(revised.fresh, 0);
  EXPECT_EQ(ReadBytes(home / "EQJUL19.DAT"), "01,1653, 2.4 -121  36 \r\n");
  EXPECT_EQ(ReadBytes(home / "EQAUG19.DAT"), "01,0001, 3.2 -122  37 \r\n");
  EXPECT_EQ(revised.changes.at(2019 * 12 + 6).moved_out, 1);
  EXPECT_EQ(revised.changes.at(2019 * 12 + 7).revised, 1);
}

// A revision that moves an event over a month's end: the month file that
// held only imported events and is left empty goes with its index, one that
// holds a typed record keeps it, and each side says what moved.
TEST(MergeImportTest, AMoveEmptiesNoFileBehindAndIsReportedOnBothSides) {
  ScratchDir home;
  const auto import = [&](const std::string& catalog) {
    WriteBytes(home / "feed.geojson", catalog);
    std::ostringstream out, err;
    EXPECT_EQ(ImportMain({home.path(), (home / "feed.geojson").string(), std::nullopt}, out, err),
              0)
        << err.str();
    std::filesystem::remove(home / "feed.geojson");
    return out.str();
  };
  constexpr long long kJuly = -552355170000;  // 1 July 1952 00:00:30
  constexpr long long kJune = -552355230000;  // 30 June 1952 23:59:30
  import(GeoJson({{ "ci1", kJuly, 4.0, -118.0, 35.0, 100 }}));
  const std::string moved = import(GeoJson({{"ci1", kJune, 4.1, -118.0, 35.0, 200}}));
  EXPECT_NE(moved.find("1 event imported (0 new, 1 revised), 0 already there\n"
                       "  EQJUN52.DAT   1 moved in\n"
                       "  EQJUL52.DAT   1 moved out\n"),
            std::string::npos)
      << moved;
  EXPECT_EQ(FileContents(home.path()),
            (std::map<std::string, std::string>{
                {"EQJUN52.DAT", "30,2359, 4.1 -118  35 \r\n"},
                {"EQJUN52.DAT.ids", ReadBytes(home / "EQJUN52.DAT.ids")}}));
  // Back into July, where a record has been typed meanwhile: June goes,
  // July keeps the typed record.
  WriteBytes(home / "EQJUL52.DAT", "05,1200, 2 -117  34 \r\n");
  const std::string back = import(GeoJson({{"ci1", kJuly, 4.2, -118.0, 35.0, 300}}));
  EXPECT_NE(back.find("  EQJUN52.DAT   1 moved out\n  EQJUL52.DAT   1 moved in\n"),
            std::string::npos)
      << back;
  EXPECT_FALSE(std::filesystem::exists(home / "EQJUN52.DAT"));
  EXPECT_FALSE(std::filesystem::exists(home / "EQJUN52.DAT.ids"));
  EXPECT_EQ(ReadBytes(home / "EQJUL52.DAT"), "01,0000, 4.2 -118  35 \r\n05,1200, 2 -117  34 \r\n");
  // And out again: July keeps its typed record, June is made anew.
  import(GeoJson({{ "ci1", kJune, 4.3, -118.0, 35.0, 400 }}));
  EXPECT_EQ(ReadBytes(home / "EQJUL52.DAT"), "05,1200, 2 -117  34 \r\n");
  EXPECT_FALSE(std::filesystem::exists(home / "EQJUL52.DAT.ids"));
  EXPECT_EQ(ReadBytes(home / "EQJUN52.DAT"), "30,2359, 4.3 -118  35 \r\n");
}

// A record changed by hand, a record typed in the dialogue after the
// import, and a stray index entry: the store reconciles and deletes nothing
// it did not write.
TEST(MergeImportTest, AFileChangedAfterTheImportIsReconciledNotDeleted) {
  ScratchDir home;
  const auto v1 = GeoJson({{"ci1", 1562000000000, 2.0, -117.0, 34.0, 100},
                           {"ci2", 1562100000000, 3.0, -117.0, 34.0, 100}});
  Import(home, "a.geojson", v1);
  std::string month = ReadBytes(home / "EQJUL19.DAT");
  month.replace(month.find(" 3 "), 3, " 3.3 ");  // ci2's magnitude edited by hand
  month += "30,0000, 1 -118  35 \r\n";           // typed in the dialogue
  WriteBytes(home / "EQJUL19.DAT", month);
  // ci2 comes again in a revision: the edited record is no longer the
  // import's, so the revision is stored beside it and the edit stays.
  Import(home, "b.geojson", GeoJson({{"ci2", 1562100000000, 3.1, -117.0, 34.0, 200}}));
  EXPECT_EQ(ReadBytes(home / "EQJUL19.DAT"),
            "01,1653, 2 -117  34 \r\n"
            "02,2040, 3.3 -117  34 \r\n"
            "02,2040, 3.1 -117  34 \r\n"
            "30,0000, 1 -118  35 \r\n");
  // A record of the import removed by hand comes back with its catalog,
  // and the edit stays.
  std::string without = ReadBytes(home / "EQJUL19.DAT");
  without.erase(0, without.find('\n') + 1);
  WriteBytes(home / "EQJUL19.DAT", without);
  const ImportReport again = Import(home, "c.geojson", v1);
  EXPECT_EQ(again.fresh, 1);
  EXPECT_EQ(ReadBytes(home / "EQJUL19.DAT"),
            "01,1653, 2 -117  34 \r\n"
            "02,2040, 3.3 -117  34 \r\n"
            "02,2040, 3.1 -117  34 \r\n"
            "30,0000, 1 -118  35 \r\n");
}

TEST(MergeImportTest, TheReportCountsOneEventAsOneEvent) {
  ScratchDir home;
  WriteBytes(home / "one.geojson", GeoJson({{"ci1", 1562000000000, 2.0, -117.0, 34.0}}));
  std::ostringstream out, err;
  const int status =
      ImportMain({home.path(), (home / "one.geojson").string(), std::nullopt}, out, err);
  EXPECT_EQ(status, 0) << err.str();
  EXPECT_NE(out.str().find("\n1 event imported (1 new, 0 revised), 0 already there\n"
                           "  EQJUL19.DAT   1 new\n0 events skipped\n"),
            std::string::npos)
      << out.str();
}

// Killed at any moment, an import leaves every month file as it was or as it
// is meant to be; the rerun ends with the files a run to the end makes.
TEST(MergeImportTest, AnImportKilledAnywhereConvergesOnTheRerun) {
  // Twenty months of events, half of them known before, some revised.
  std::string before = "time,latitude,longitude,mag,id,updated\n", after = before;
  for (int month = 0; month < 20; ++month) {
    for (int i = 0; i < 400; ++i) {
      const bool revised = i % 10 == 0;
      const auto row = [&](bool revision) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "%d-%02d-%02dT%02d:%02d:07Z,34.%03d,-117.%03d,%s,ev%d_%d,%s\n",
                      2001 + month / 12, month % 12 + 1, 1 + i % 28, i / 60 % 24, i % 60, i, month,
                      revision ? "2.5" : "2", month, i,
                      revision ? "2021-01-01T00:00:00Z" : "2020-01-01T00:00:00Z");
        return std::string(text);
      };
      if (i % 2 == 0) before += row(false);
      after += row(revised);
    }
  }
  ScratchDir clean;
  Import(clean, "before.csv", before);
  Import(clean, "after.csv", after);
  const auto want = FileContents(clean.path());

  for (const int delay_us : {0, 2000, 5000, 10000, 20000, 40000}) {
    SCOPED_TRACE(delay_us);
    ScratchDir home;
    Import(home, "before.csv", before);
    const auto was = FileContents(home.path());
    WriteBytes(home / "after.csv", after);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ImportCatalog(home.path(), home / "after.csv", std::nullopt);
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
    ::kill(pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
    for (const auto& [name, bytes] : FileContents(home.path())) {
      if (name.ends_with(".new") || name == "after.csv" || name.ends_with(".ids")) continue;
      const auto old = was.find(name);
      EXPECT_TRUE((old != was.end() && old->second == bytes) || want.at(name) == bytes) << name;
    }
    const auto rerun = ImportCatalog(home.path(), home / "after.csv", std::nullopt);
    EXPECT_EQ(rerun.failure, ImportResult::Failure::kNone) << rerun.error;
    std::filesystem::remove(home / "after.csv");
    EXPECT_EQ(FileContents(home.path()), want);
  }
}

}  // namespace
}  // namespace quavis
