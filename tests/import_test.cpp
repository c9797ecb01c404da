#include "import/import.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "import/catalog_lines.h"
#include "tests/child_process.h"
#include "tests/event_file_check.h"
#include "tests/run_command.h"
#include "tests/scratch_dir.h"

namespace quavis {
namespace {

using testing::FilesIn;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::Seisin;
using testing::WriteBytes;

// Built from the source directory fixed at compile time, so it does not depend on where the tests
// are started.
std::filesystem::path Fixture(const char* name) {
  return std::filesystem::path(QUAVIS_SOURCE_DIR) / "tests" / "fixtures" / name;
}

TEST(ImportTest, ComCatCsvGoesToMonthlyFilesWithEverySkipCounted) {
  ScratchDir home;
  const char* const kHeader =
      "time,latitude,longitude,depth,mag,magType,nst,gap,dmin,rms,net,id,updated,place,type\r\n";
  WriteBytes(home / "query.csv",
             std::string(kHeader) +
                 "1994-01-17T12:30:55.390Z,34.213,-118.537,18.2,6.7,mw,,,,,ci,ci3144585,"
                 "2016-01-01T00:00:00Z,\"1km NNW of Reseda, CA\",earthquake\r\n"
                 "1994-01-17T12:31:58.120Z,34.275,-118.493,10,5.89,mw,,,,,ci,x1,,\"Northridge, "
                 "CA\",earthquake\r\n"
                 "1994-01-20T10:00:00.000Z,34.0,-117.5,0,2.1,ml,,,,,ci,x2,,\"quarry, CA\",quarry "
                 "blast\r\n"
                 "1995-03-01T00:00:00.000Z,36.0,-120.0,5,,,,,,,ci,x3,,\"somewhere\",earthquake\r\n"
                 "1991-12-31T23:59:00.000Z,36.0,-120.0,5,3.0,md,,,,,ci,x4,,here,earthquake\r\n"
                 "not,a,row\r\n"
                 "1994-02-01T00:30:00+01:00,33.5,-116.25,5,3.25,ml,,,,,ci,x5,,there,earthquake\r\n"
                 "1994-13-01T00:00:00Z,33.5,-116.25,5,3.2,ml,,,,,ci,x6,,there,earthquake\r\n"
                 "1994-01-05T01:02:03Z,north,-116.25,5,3.2,ml,,,,,ci,x7,,there,earthquake\r\n"
                 "1994-01-21T00:00:00Z,34.0,-117.0,5,NaN,ml,,,,,ci,x8,,here,earthquake\r\n"
                 "1994-01-22T00:00:00Z,nan,-117.0,5,3.1,ml,,,,,ci,x9,,here,earthquake\r\n"
                 "1994-01-23T00:00:00Z,34.0,-117.0,5,inf,ml,,,,,ci,x10,,here,earthquake\r\n"
                 "\r\n");
  const auto result = ImportCatalog(home.path(), home / "query.csv", std::nullopt);
  ASSERT_EQ(result.failure, ImportResult::Failure::kNone) << result.error;
  const ImportReport& report = result.report;
  EXPECT_EQ(report.imported, 4);
  EXPECT_EQ(report.per_month, (std::map<int, long>{{1991 * 12 + 11, 1}, {1994 * 12, 3}}));
  EXPECT_EQ(report.of(Skip::kNotEarthquake).numbers, std::vector<long>{4});
  EXPECT_EQ(report.of(Skip::kNoMagnitude).numbers, (std::vector<long>{5, 11}));
  EXPECT_EQ(report.of(Skip::kUnreadable).numbers, (std::vector<long>{7, 9, 10, 12, 13}));
  // An hour east of UTC: the last day of January in UTC.
  EXPECT_EQ(ReadBytes(home / "EQJAN94.DAT"),
            "17,1230, 6.7 -118.537  34.213 \r\n"
            "17,1231, 5.89 -118.493  34.275 \r\n"
            "31,2330, 3.25 -116.25  33.5 \r\n");
  // A month the viewer's table does not hold gets its file as well.
  EXPECT_EQ(ReadBytes(home / "EQDEC91.DAT"), "31,2359, 3 -120  36 \r\n");
  EXPECT_FALSE(std::filesystem::exists(home / "EQMAR95.DAT"));
}

// The same nine events in every format: each case of the importer once.
TEST(ImportTest, EveryFormatOfTheSameEventsGivesTheSameMonthFiles) {
  const struct {
    const char* fixture;
    bool by_event;
    long no_origin;  // the rows have no field for a missing origin: unreadable
  } cases[] = {{"hector-mine.xml", true, 1},
               {"hector-mine.geojson", true, 1},
               {"hector-mine.csv", false, 0},
               {"hector-mine.txt", false, 0}};
  for (const auto& c : cases) {
    ScratchDir home;
    const auto result = ImportCatalog(home.path(), Fixture(c.fixture), std::nullopt);
    ASSERT_EQ(result.failure, ImportResult::Failure::kNone) << c.fixture << ": " << result.error;
    const ImportReport& report = result.report;
    EXPECT_EQ(FilesIn(home.path()),
              (std::vector<std::string>{"EQAPR10.DAT", "EQAPR10.DAT.ids", "EQJUL52.DAT",
                                        "EQJUL52.DAT.ids", "EQOCT99.DAT", "EQOCT99.DAT.ids"}))
        << c.fixture;
    EXPECT_EQ(ReadBytes(home / "EQOCT99.DAT"),
              "16,0946, 7.1 -116.271  34.594 \r\n"
              "16,1003, 5.8 -116.3  34.65 \r\n"
              "31,2359, 3.25 -116.35  34.7 \r\n")
        << c.fixture;
    EXPECT_EQ(ReadBytes(home / "EQAPR10.DAT"), "04,2240, 7.2 -115.295  32.286 \r\n") << c.fixture;
    EXPECT_EQ(ReadBytes(home / "EQJUL52.DAT"), "21,1152, 7.5 -119  35 \r\n") << c.fixture;
    EXPECT_EQ(report.imported, 5) << c.fixture;
    EXPECT_EQ(report.numbered_by_event, c.by_event) << c.fixture;
    // Events count from 1, lines from the header.
    const long first = c.by_event ? 0 : 1;
    EXPECT_EQ(report.of(Skip::kNotEarthquake).numbers, std::vector<long>{first + 3}) << c.fixture;
    EXPECT_EQ(report.of(Skip::kNoOrigin).count, c.no_origin) << c.fixture;
    EXPECT_EQ(report.of(Skip::kNoMagnitude).numbers, std::vector<long>{first + 5}) << c.fixture;
    const std::vector<long> unreadable =
        c.no_origin ? std::vector<long>{6} : std::vector<long>{first + 4, first + 6};
    EXPECT_EQ(report.of(Skip::kUnreadable).numbers, unreadable) << c.fixture;
  }
}

TEST(ImportTest, AppendsToAnExistingMonthFoundInAnyCase) {
  ScratchDir home;
  WriteBytes(home / "eqjun92.dat", "01,0000, 3 -117  34 ");
  WriteBytes(home / "cat.csv",
             "time,latitude,longitude,depth_km,magnitude,magnitude_type,source\n"
             "1992-06-28T11:57:34.130Z,34.20000,-116.43700,-0.10,7.30,mw,ci3031111\n");
  const auto result = ImportCatalog(home.path(), home / "cat.csv", 3.0f);
  ASSERT_EQ(result.failure, ImportResult::Failure::kNone) << result.error;
  EXPECT_EQ(ReadBytes(home / "eqjun92.dat"),
            "01,0000, 3 -117  34 \r\n28,1157, 7.3 -116.437  34.2 \r\n");
  EXPECT_EQ(FilesIn(home.path()),
            (std::vector<std::string>{"cat.csv", "eqjun92.dat", "eqjun92.dat.ids"}));
}

// Two-digit years: January 1932 and January 2032 would share EQJAN32.DAT.
TEST(ImportTest, MonthsOfAnotherCenturyInTheSameFileAreRefusedAndCounted) {
  ScratchDir home;
  WriteBytes(home / "long.csv",
             "time,latitude,longitude,depth_km,magnitude,magnitude_type,source\n"
             "1932-01-02T16:42:43.680Z,33.903,-117.645,6.00,2.73,ml,a\n"
             "2032-01-05T00:00:00Z,34,-117,6,3.1,ml,b\n"
             "1932-02-01T00:00:00Z,34,-117,6,3.2,ml,c\n"
             "2032-01-06T00:00:00Z,34,-117,6,3.3,ml,d\n"
             "2132-02-01T00:00:00Z,34,-117,6,3.4,ml,e\n"
             "2033-03-01T00:00:00Z,34,-117,6,3.5,ml,f\n");
  const auto r =
      Seisin({"--import", (home / "long.csv").string(), "--home", home.path().string()}, home);
  // Refused months are skips and not failures, so the program still reports success.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(home / "EQJAN32.DAT"), "02,1642, 2.73 -117.645  33.903 \r\n");
  EXPECT_EQ(ReadBytes(home / "EQFEB32.DAT"), "01,0000, 3.2 -117  34 \r\n");
  EXPECT_EQ(ReadBytes(home / "EQMAR33.DAT"), "01,0000, 3.5 -117  34 \r\n");
  EXPECT_NE(r.out.find("  3 in 2 months whose file holds the same month of another century "
                       "(2032-01, 2132-02), lines 3, 5, 6\n"),
            std::string::npos)
      << r.out;
}

TEST(ImportTest, CommandLinePrintsCountsPerFileAndSkips) {
  ScratchDir home;
  WriteBytes(home / "cat.csv",
             "time,latitude,longitude,depth_km,magnitude,magnitude_type,source\n"
             "1992-06-28T11:57:34.130Z,34.20000,-116.43700,-0.10,7.30,mw,ci3031111\n"
             "1992-06-28T12:00:00.000Z,34.1,-116.4,1,2.5,ml,ci1\n"
             "1994-01-17T12:30:55.390Z,34.213,-118.537,18.2,6.70,mw,ci3144585\n"
             "1999-10-16T09:46:44.130Z,34.594,-116.271,13.7,7.10,mw,ci9108652\n"
             "1994-01-17T12:40:00Z,34.2,-118.5,1,,,ci3\n"
             "1994-01-17T12:41:00Z,34.2\n");
  const auto r = Seisin(
      {"--import", (home / "cat.csv").string(), "--min-mag", "3", "--home", home.path().string()},
      home);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
            "3 events imported (3 new, 0 revised), 0 already there\n"
            "  EQJUN92.DAT   1 new\n"
            "  EQJAN94.DAT   1 new\n"
            "  EQOCT99.DAT   1 new\n"
            "3 events skipped\n"
            "  1 unreadable, line 7\n"
            "  1 with no magnitude, line 6\n"
            "  1 below magnitude 3, line 3\n");
  EXPECT_EQ(Seisin({"--import"}, home).status, 2);
  const auto help = Seisin({"--help"}, home);
  for (const char* format : {"QuakeML 1.2", "GeoJSON", "ComCat CSV", "FDSN text", "CSV "}) {
    EXPECT_NE(help.out.find(format), std::string::npos) << format << " not in:\n" << help.out;
  }
}

// The content decides, never the name; what is none of the formats gets one
// line saying what was expected, and status 2.
TEST(ImportTest, FormatIsTakenFromTheContent) {
  ScratchDir home;
  const struct {
    const char* name;
    std::string bytes;
    int status;
    const char* says;  // in the message, or in the report
  } cases[] = {
      {"events.csv", ReadBytes(Fixture("hector-mine.xml")), 0, "5 events imported (5 new"},
      // The same events again: where the fixtures give them the same ids,
      // they are there already.
      {"events.xml", "\xEF\xBB\xBF \r\n" + ReadBytes(Fixture("hector-mine.geojson")), 0,
       " imported ("},
      {"events", ReadBytes(Fixture("hector-mine.txt")), 0, " imported ("},
      {"feed.rss", "<?xml version=\"1.0\"?><rss><channel/></rss>", 2,
       "not a catalog (XML with root element rss)"},
      {"page.html", "<html><body>Not found</body></html>", 2, "root element html"},
      {"empty.xml", "<?xml version=\"1.0\"?>\n<quakem/>", 2, "root element quakem"},
      {"one.geojson", R"({"type":"Feature","properties":{},"geometry":null})", 0,
       "1 without an origin, event 1"},
      {"list.json", "[1, 2, 3]", 2, "no column \"time\""},
      {"number.json", "{\"type\": 5}", 2, "not a GeoJSON FeatureCollection"},
      {"image.png", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 2, "no column \"time\""},
      {"empty.csv", "", 2, "not a catalog (empty file)"},
  };
  for (const auto& c : cases) {
    ScratchDir scratch;
    WriteBytes(scratch / c.name, c.bytes);
    const auto r =
        Seisin({"--import", (scratch / c.name).string(), "--home", home.path().string()}, scratch);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    const std::string& said = c.status == 0 ? r.out : r.err;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
    if (c.status == 2) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
      EXPECT_NE(r.err.find("expected QuakeML 1.2, GeoJSON FeatureCollection or Feature, ComCat "
                           "CSV, FDSN event text, or CSV"),
                std::string::npos)
          << c.name;
    }
  }
  EXPECT_EQ(FilesIn(home.path()),
            (std::vector<std::string>{"EQAPR10.DAT", "EQAPR10.DAT.ids", "EQJUL52.DAT",
                                      "EQJUL52.DAT.ids", "EQOCT99.DAT", "EQOCT99.DAT.ids"}));
}

// XML or JSON that does not parse is a broken file of its kind: it fails
// with where it broke. The XML reader streams, so the events before the
// break are written; the JSON reader finds a file cut short before its
// first feature.
// An event's own page offers it as one Feature, with its products nested
// in the properties: it imports as a collection of one.
TEST(ImportTest, ASingleFeatureIsACollectionOfOne) {
  const std::string event = ReadBytes(Fixture("hector-mine-event.geojson"));
  const std::string blast = R"({"type":"Feature","properties":{"mag":2.1,"time":940442400000,)"
                            R"("type":"quarry blast"},"geometry":{"type":"Point",)"
                            R"("coordinates":[-117.3,34.1,0]}})";
  std::string broken = event;
  const std::string type = "\"type\":\"earthquake\"";
  broken.replace(broken.find(type), type.size(), type + "7");
  const struct {
    const char* name;
    std::string bytes;
    int status;
    const char* says;  // in the report, or in the message
    const char* october;
  } cases[] = {
      {"event.geojson", event, 0,
       "1 event imported (1 new, 0 revised), 0 already there\n  EQOCT99.DAT   1 new\n0 events "
       "skipped",
       "16,0946, 7.1 -116.271  34.594 \r\n"},
      {"blast.geojson", blast, 0, "1 not earthquakes, event 1", ""},
      {"broken.geojson", broken, 1, "broken.geojson: feature 1: broken JSON", ""},
  };
  for (const auto& c : cases) {
    ScratchDir home;
    WriteBytes(home / c.name, c.bytes);
    const auto r =
        Seisin({"--import", (home / c.name).string(), "--home", home.path().string()}, home);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    const std::string& said = c.status == 0 ? r.out : r.err;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
    EXPECT_EQ(ReadBytes(home / "EQOCT99.DAT"), c.october) << c.name;
  }
}

// XML or JSON that does not parse is a broken file of its kind: it fails
// with where it broke. The XML reader streams, so the events before the
// break are written; the JSON reader finds a file cut short before its
// first feature.
TEST(ImportTest, BrokenFileFailsAndSaysWhere) {
  const std::string xml = ReadBytes(Fixture("hector-mine.xml"));
  const std::string json = ReadBytes(Fixture("hector-mine.geojson"));
  // These inputs are recognised as XML or JSON and then fail to parse, so the status is 1, where
  // input of no known format gives 2. The XML is cut before the comment that opens event 8, after
  // the three October events.
  const struct {
    const char* name;
    std::string bytes;
    const char* says;
    const char* october;  // EQOCT99.DAT afterwards
  } cases[] = {
      {"cut.xml", xml.substr(0, xml.find("<!-- 8:")), "cut.xml: line 92: no element found",
       "16,0946, 7.1 -116.271  34.594 \r\n16,1003, 5.8 -116.3  34.65 \r\n"
       "31,2359, 3.25 -116.35  34.7 \r\n"},
      {"junk.xml", "<<<", "junk.xml: line 1: not well-formed", ""},
      {"cut.geojson",
       json.substr(0, json.find("{\"type\":\"Feature\",\"properties\":{\"mag\":7.2")),
       "cut.geojson: broken JSON", ""},
      {"junk.json", "{\"type\": ", "junk.json: broken JSON", ""},
  };
  for (const auto& c : cases) {
    ScratchDir home;
    WriteBytes(home / c.name, c.bytes);
    const auto r =
        Seisin({"--import", (home / c.name).string(), "--home", home.path().string()}, home);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    // An empty october means that no event was written before the break.
    EXPECT_EQ(ReadBytes(home / "EQOCT99.DAT"), c.october) << c.name;
  }
}

// JSON is parsed as it is read: broken inside a feature, it ends there, with
// the features before it written, as a broken XML file does.
TEST(ImportTest, JsonBrokenInsideAFeatureEndsThere) {
  ScratchDir home;
  std::string json = ReadBytes(Fixture("hector-mine.geojson"));
  const std::string seventh = "\"type\":\"earthquake\",\"time\":941414399999";
  ASSERT_NE(json.find(seventh), std::string::npos);
  json.replace(json.find(seventh), seventh.size(),
               "\"type\":\"earthquake\"7,\"time\":941414399999");
  WriteBytes(home / "broken.geojson", json);
  const auto r = Seisin(
      {"--import", (home / "broken.geojson").string(), "--home", home.path().string()}, home);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("broken.geojson: feature 7: broken JSON"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("2 events imported ("), std::string::npos) << r.out;
  EXPECT_EQ(ReadBytes(home / "EQOCT99.DAT"),
            "16,0946, 7.1 -116.271  34.594 \r\n16,1003, 5.8 -116.3  34.65 \r\n");
  // Met while looking for another field: nothing is read after it.
  ScratchDir other;
  WriteBytes(other / "broken.geojson",
             R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":)"
             R"({"mag":4.1,"time":880134408260,"type":"earthquake"7},"geometry":)"
             R"({"type":"Point","coordinates":[-116.271,34.594]}}]})");
  const auto second = Seisin(
      {"--import", (other / "broken.geojson").string(), "--home", other.path().string()}, other);
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("feature 1: broken JSON"), std::string::npos) << second.err;
}

TEST(ImportTest, ADirectoryIsCalledOne) {
  ScratchDir home;
  std::filesystem::create_directory(home / "cat.csv");
  const auto result = ImportCatalog(home.path(), home / "cat.csv", std::nullopt);
  EXPECT_NE(result.failure, ImportResult::Failure::kNone);
  EXPECT_EQ(result.error, (home / "cat.csv").string() + ": is a directory");
  // The program says so as a catalog that cannot be opened, as its README
  // and manual page have it: status 1, nothing written.
  std::filesystem::create_directory(home / "out");
  const auto r =
      Seisin({"--import", (home / "cat.csv").string(), "--home", (home / "out").string()}, home);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "seisin: " + (home / "cat.csv").string() + ": is a directory\n");
  EXPECT_TRUE(FilesIn(home / "out").empty());
  const std::filesystem::path source(QUAVIS_SOURCE_DIR);
  EXPECT_NE(ReadBytes(source / "README.md").find("a\ndirectory (`PATH: is a directory`)"),
            std::string::npos);
  const std::string manual = ReadBytes(source / "packaging" / "seisin.1.in");
  const size_t one = manual.find("\n.B 1\n");
  ASSERT_NE(one, std::string::npos);
  EXPECT_LT(manual.find("a missing file, a\ndirectory", one), manual.find("\n.B 2\n", one));
}

// A record typed by hand whose day and time do not read stays after the one
// it followed (imported or typed) and the import again changes no byte; a
// typed record appended after the import is put in time order and the report
// says so, with no month line for a month nothing was done to.
TEST(ImportTest, ImportingAgainKeepsUnreadableTimesWhereTheyStand) {
  ScratchDir scratch;
  const std::filesystem::path home = scratch / "h";
  std::filesystem::create_directory(home);
  const std::vector<std::string> import = {"--import", Fixture("hector-mine.csv").string(),
                                           "--home", home.string()};
  ASSERT_EQ(Seisin(import, scratch).status, 0);
  const std::string imported = ReadBytes(home / "EQOCT99.DAT");
  const size_t second = imported.find('\n') + 1;
  const size_t third = imported.find('\n', second) + 1;
  // After an imported record, and after a typed one that follows one.
  const std::string typed = imported.substr(0, second) + "?,?, 4.0 -116.5  34.5 \r\n" +
                            imported.substr(second, third - second) +
                            "16,1004, 2 -116.5  34.5 \r\n" + "x,12, 3 -116.5  34.5 \r\n" +
                            imported.substr(third);
  WriteBytes(home / "EQOCT99.DAT", typed);
  const auto files = FilesIn(home);
  const auto again = Seisin(import, scratch);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadBytes(home / "EQOCT99.DAT"), typed);
  EXPECT_EQ(FilesIn(home), files);
  EXPECT_EQ(again.out.find(".DAT"), std::string::npos) << again.out;
  // Typed at the end in the dialogue, earlier than the last imported
  // record: it moves before that one (not before the typed ones above it),
  // and its unplaced follower with it.
  const std::string late = "17,0000, 2.0 -116.5  34.5 \r\n?,?, 1 -116.5  34.5 \r\n";
  WriteBytes(home / "EQOCT99.DAT", typed + late);
  const auto sorted = Seisin(import, scratch);
  EXPECT_EQ(sorted.status, 0) << sorted.err;
  const size_t last = typed.rfind('\n', typed.size() - 2) + 1;
  EXPECT_EQ(ReadBytes(home / "EQOCT99.DAT"), typed.substr(0, last) + late + typed.substr(last));
  EXPECT_NE(sorted.out.find("\n  EQOCT99.DAT   re-ordered\n"), std::string::npos) << sorted.out;
  EXPECT_EQ(sorted.out.find("  EQOCT99.DAT   \n"), std::string::npos) << sorted.out;
}

// A device, a FIFO without a writer and a pipe are refused at once with one
// line naming them, and nothing is written.
TEST(ImportTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  ScratchDir home;
  // Opening a FIFO for reading waits until a writer appears, so a plain open would never return
  // here.
  ASSERT_EQ(::mkfifo((home / "no-writer.csv").c_str(), 0644), 0);
  // A pipe holding a whole catalog whose writer stays open, as <(cat x.csv) gives.
  ASSERT_EQ(::mkfifo((home / "pipe.csv").c_str(), 0644), 0);
  // Opening for both reading and writing succeeds without another process at the far end. The
  // descriptor stays open here, so a reader would never see the end of the data; close-on-exec
  // keeps it out of the program under test.
  const int writer = ::open((home / "pipe.csv").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string csv = "time,latitude,longitude,mag\n1994-01-17T12:30:00Z,34.25,-118.5,6.5\n";
  // The catalog is small enough for the pipe's buffer, so the write completes although nobody
  // reads.
  ASSERT_EQ(::write(writer, csv.data(), csv.size()), static_cast<ssize_t>(csv.size()));
  // The child's standard error is read from home, so the events get a directory of their own that
  // must stay empty.
  std::filesystem::create_directory(home / "out");
  for (const std::string& file : std::vector<std::string>{
           "/dev/zero", (home / "no-writer.csv").string(), (home / "pipe.csv").string()}) {
    SCOPED_TRACE(file);
    // The ten seconds turn a program that waits for ever on its input into a failed check instead
    // of a hung test run.
    const int status = testing::RunInChild(
        [&]() -> int {
          testing::ExecProgram(
              {QUAVIS_BINARY_DIR "/seisin", "--import", file, "--home", (home / "out").string()},
              home.path().string());
        },
        10);
    EXPECT_EQ(status, 2) << (status == testing::kTimedOut ? "hung" : "");
    EXPECT_EQ(ReadBytes(home / "stderr"), "seisin: Not a file: " + file + "\n");
    EXPECT_TRUE(FilesIn(home / "out").empty());
  }
  ::close(writer);
}

// Under a low limit of open files, hard and soft, a catalog of many months
// still imports whole: also when other descriptors the program inherited
// take most of the limit.
TEST(ImportTest, ALowOpenFileLimitStillImportsEveryMonth) {
  constexpr int kMonths = 200;
  std::string csv = "time,latitude,longitude,mag\n";
  for (int i = 0; i < kMonths; ++i) {
    char row[64];
    std::snprintf(row, sizeof row, "%04d-%02d-03T04:05:00Z,34.5,-116.25,3\n", 1980 + i / 12,
                  i % 12 + 1);
    csv += row;
  }
  for (const int inherited : {0, 20}) {
    SCOPED_TRACE(inherited);
    ScratchDir home;
    WriteBytes(home / "cat.csv", csv);
    std::filesystem::create_directory(home / "out");
    const int status = testing::RunInChild(
        [&]() -> int {
          for (int i = 0; i < inherited; ++i) ::open("/dev/null", O_RDONLY);
          const struct rlimit limit = {40, 40};
          if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 99;
          testing::ExecProgram({QUAVIS_BINARY_DIR "/seisin", "--import",
                                (home / "cat.csv").string(), "--home", (home / "out").string()},
                               home.path().string());
        },
        60);
    EXPECT_EQ(status, 0) << ReadBytes(home / "stderr");
    EXPECT_NE(ReadBytes(home / "stdout").find("200 events imported ("), std::string::npos)
        << ReadBytes(home / "stdout");
    EXPECT_EQ(FilesIn(home / "out").size(), static_cast<size_t>(2 * kMonths));  // and the indexes
    EXPECT_EQ(ReadBytes(home / "out" / "EQJAN80.DAT"), "03,0405, 3 -116.25  34.5 \r\n");
    EXPECT_EQ(ReadBytes(home / "out" / "EQAUG96.DAT"), "03,0405, 3 -116.25  34.5 \r\n");
  }
}

TEST(ImportTest, ALineLongerThanTheBoundIsUnreadableWithItsNumber) {
  ScratchDir home;
  const std::string row = "1994-01-17T12:30:00Z,34.25,-118.5,6.5,Northridge\n";
  // Line 3 is a whole row, but its place name alone is 1 MiB.
  WriteBytes(home / "cat.csv", "time,latitude,longitude,mag,place\n" + row +
                                   "1994-01-17T12:31:00Z,34.5,-118.25,3.5," +
                                   std::string(1 << 20, 'x') + "\n" + row +
                                   std::string(CatalogLines::kMaxLine, 'x'));
  const auto result = ImportCatalog(home.path(), home / "cat.csv", std::nullopt);
  ASSERT_EQ(result.failure, ImportResult::Failure::kNone) << result.error;
  // The row given twice is one event.
  EXPECT_EQ(result.report.imported, 1);
  EXPECT_EQ(result.report.already_there, 1);
  // The last line is as long as the bound: read, and refused as a row.
  EXPECT_EQ(result.report.of(Skip::kUnreadable).numbers, (std::vector<long>{3, 5}));
}

TEST(ImportTest, AnUnreadableEndOfAMonthFileIsKeptAsideAndSaid) {
  ScratchDir home;
  // One whole record followed by one that stops in the middle of its magnitude.
  const std::string old = "01,1300, 3.5 -118.38  34.183 \r\n02,1400, 2";
  WriteBytes(home / "EQJAN94.DAT", old);
  WriteBytes(home / "cat.csv",
             "time,latitude,longitude,mag\n1994-01-17T12:30:00Z,34.25,-118.5,6.5\n");
  const auto r = testing::RunCommand({QUAVIS_BINARY_DIR "/seisin", "--import",
                                      (home / "cat.csv").string(), "--home", home.path().string()},
                                     home.path().string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  unreadable end of an event file kept in " +
                       (home / "EQJAN94.DAT.bad").string() +
                       "; new events follow its last readable record\n"),
            std::string::npos)
      << r.out;
  // Only the broken tail is moved aside, byte for byte; the readable record before it stays in the
  // month file.
  EXPECT_EQ(ReadBytes(home / "EQJAN94.DAT.bad"), "02,1400, 2");
  // The new event is given as day, time, magnitude, longitude and latitude, the order of a record.
  testing::ExpectOldKeptAndAllReadable(home / "EQJAN94.DAT", old,
                                       {{"17", "1230", 6.5f, -118.5f, 34.25f}});
}

// A value is read from its text without the white space around it, up to
// 256 characters; a longer one makes its event unreadable, never read as a
// cut part of itself, in every format alike.
TEST(ImportTest, AValueLongerThanTheBoundIsUnreadableInEveryFormat) {
  // 4 + 296 = 300 characters, over the bound of 256. Cut at the bound it would still read as 34.2,
  // so a reader that cut it would import the event and fail the test.
  const std::string too_long = "34.2" + std::string(296, '0');
  // 2 + 254 = 256 characters, exactly the longest value that is still read.
  const std::string longest = "4." + std::string(254, '0');
  const struct Event {
    const char* iso;
    // The same instant as iso in milliseconds since 1970, the form GeoJSON uses.
    long long ms;
    std::string latitude, magnitude;
  } events[] = {{"1999-10-16T09:46:00Z", 940067160000, too_long, "7"},
                {"1999-10-16T10:03:00Z", 940068180000, "34.5", "4.5"},
                {"1999-10-16T11:00:00Z", 940071600000, "34.65", longest}};
  for (const char* format : {"csv", "xml", "json"}) {
    SCOPED_TRACE(format);
    // White space past the bound, and over the XML reader's 64 KiB pieces.
    const bool csv = format == std::string("csv");
    // 500 blanks on each side exceed the 256 characters of a value, and 70000 exceed one
    // 65536-byte piece, so the value is reached only after a piece boundary.
    const size_t pad = csv ? 500 : 70000;
    std::string catalog = csv ? "time,latitude,longitude,mag\n"
                          : format == std::string("xml")
                              ? "<quakeml><eventParameters>"
                              : "{\"type\":\"FeatureCollection\",\"features\":[";
    for (const Event& e : events) {
      // Only the second event is padded. The test compares addresses, so the loop has to take its
      // events by reference; a copy would never match.
      const size_t around = &e == &events[1] ? pad : 0;
      const std::string latitude =
          std::string(around, ' ') + e.latitude + std::string(around, csv ? '\t' : '\n');
      if (csv) {
        catalog += std::string(e.iso) + "," + latitude + ",-116.3," + e.magnitude + "\n";
      } else if (format == std::string("xml")) {
        catalog += std::string("<event><origin><time><value>") + e.iso +
                   "</value></time><latitude><value>" + latitude +
                   "</value></latitude><longitude><value>-116.3</value></longitude></origin>"
                   "<magnitude><mag><value>" +
                   e.magnitude + "</value></mag></magnitude></event>";
      } else {
        // A comma goes before each feature except the first, which is recognised by its address.
        catalog += std::string(&e == events ? "" : ",") +
                   "{\"type\":\"Feature\",\"properties\":{\"mag\":" + e.magnitude +
                   ",\"time\":" + std::to_string(e.ms) +
                   "},\"geometry\":{\"type\":\"Point\",\"coordinates\":[-116.3," + latitude + "]}}";
      }
    }
    catalog += csv ? "" : format == std::string("xml") ? "</eventParameters></quakeml>" : "]}";
    ScratchDir home;
    WriteBytes(home / "catalog", catalog);
    const auto result = ImportCatalog(home.path(), home / "catalog", std::nullopt);
    ASSERT_EQ(result.failure, ImportResult::Failure::kNone) << result.error;
    EXPECT_EQ(result.report.imported, 2);
    EXPECT_EQ(result.report.of(Skip::kUnreadable).numbers, std::vector<long>{csv ? 2 : 1});
    // The expected bytes come from the importer's own record formatter, since the subject here is
    // which values are read and not how they are written. The 256-character magnitude has to
    // arrive as plain 4.
    EXPECT_EQ(ReadBytes(home / "EQOCT99.DAT"),
              FormatEventRecord({"16", "1003", 4.5f, -116.3f, 34.5f}) +
                  FormatEventRecord({"16", "1100", 4.0f, -116.3f, 34.65f}));
  }
}

// The XML parser holds a tag whole until it ends: one that runs past the
// bound breaks the file where it starts, after the events before it.
TEST(ImportTest, AnXmlTagLongerThanTheBoundBreaksTheFile) {
  ScratchDir home;
  const std::string event =
      "<event><origin><time><value>1999-10-16T09:46:00Z</value></time><latitude><value>34.5"
      "</value></latitude><longitude><value>-116.3</value></longitude></origin><magnitude><mag>"
      "<value>3</value></mag></magnitude></event>\n";
  WriteBytes(home / "cat.xml", "<quakeml><eventParameters>\n" + event + "<event publicID=\"" +
                                   std::string(2 << 20, 'x') + "\"/>\n" + event +
                                   "</eventParameters></quakeml>\n");
  const auto r =
      Seisin({"--import", (home / "cat.xml").string(), "--home", home.path().string()}, home);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cat.xml: line 3: markup longer than 1 MiB"), std::string::npos) << r.err;
  // One record only: the event before the tag was written, the one after it was not.
  EXPECT_EQ(ReadBytes(home / "EQOCT99.DAT"), "16,0946, 3 -116.3  34.5 \r\n");
}

}  // namespace
}  // namespace quavis
