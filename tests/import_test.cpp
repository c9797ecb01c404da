#include "entry/import.h"

#include <gtest/gtest.h>

#include <sstream>

#include "entry/catalog_lines.h"
#include "tests/event_file_check.h"
#include "tests/run_command.h"
#include "tests/scratch_dir.h"

namespace quavis {
namespace {

using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

int Row(const char* code) { return ParseMonthChoice(code)->index; }

TEST(ImportTest, ComCatCsvGoesToMonthlyFilesWithEverySkipCounted) {
  ScratchDir home;
  const char* const kHeader =
      "time,latitude,longitude,depth,mag,magType,nst,gap,dmin,rms,net,id,updated,place,type\r\n";
  WriteBytes(home / "query.csv",
             std::string(kHeader) +
                 "1994-01-17T12:30:55.390Z,34.213,-118.537,18.2,6.7,mw,,,,,ci,ci3144585,"
                 "2016-01-01T00:00:00Z,\"1km NNW of Reseda, CA\",earthquake\r\n"
                 "1994-01-17T12:31:58.120Z,34.275,-118.493,10,5.89,mw,,,,,ci,x,,\"Northridge, "
                 "CA\",earthquake\r\n"
                 "1994-01-20T10:00:00.000Z,34.0,-117.5,0,2.1,ml,,,,,ci,x,,\"quarry, CA\",quarry "
                 "blast\r\n"
                 "1995-03-01T00:00:00.000Z,36.0,-120.0,5,,,,,,,nc,x,,\"somewhere\",earthquake\r\n"
                 "1991-12-31T23:59:00.000Z,36.0,-120.0,5,3.0,md,,,,,nc,x,,here,earthquake\r\n"
                 "not,a,row\r\n"
                 "1994-02-01T00:30:00+01:00,33.5,-116.25,5,3.25,ml,,,,,ci,x,,there,earthquake\r\n"
                 "1994-13-01T00:00:00Z,33.5,-116.25,5,3.2,ml,,,,,ci,x,,there,earthquake\r\n"
                 "1994-01-05T01:02:03Z,north,-116.25,5,3.2,ml,,,,,ci,x,,there,earthquake\r\n"
                 "1994-01-21T00:00:00Z,34.0,-117.0,5,NaN,ml,,,,,ci,x,,here,earthquake\r\n"
                 "1994-01-22T00:00:00Z,nan,-117.0,5,3.1,ml,,,,,ci,x,,here,earthquake\r\n"
                 "1994-01-23T00:00:00Z,34.0,-117.0,5,inf,ml,,,,,ci,x,,here,earthquake\r\n"
                 "\r\n");
  std::string error;
  const auto report = ImportCatalog(home.path(), home / "query.csv", std::nullopt, &error);
  ASSERT_TRUE(report) << error;
  EXPECT_EQ(report->imported, 3);
  EXPECT_EQ(report->per_month[static_cast<size_t>(Row("JAN94"))], 3);
  EXPECT_EQ(report->not_earthquake, 1);
  EXPECT_EQ(report->no_magnitude, 2);
  EXPECT_EQ(report->outside_table, 1);
  EXPECT_EQ(report->unreadable_lines, (std::vector<long>{7, 9, 10, 12, 13}));
  // An hour east of UTC: the last day of January in UTC.
  EXPECT_EQ(ReadBytes(home / "EQJAN94.DAT"),
            "17,1230, 6.7 -118.537  34.213 \r\n"
            "17,1231, 5.89 -118.493  34.275 \r\n"
            "31,2330, 3.25 -116.25  33.5 \r\n");
  EXPECT_FALSE(std::filesystem::exists(home / "EQMAR95.DAT"));
}

TEST(ImportTest, ReadsTheFdsnTextFormat) {
  ScratchDir home;
  WriteBytes(home / "events.txt",
             "#EventID | Time | Latitude | Longitude | Depth/km | Author | Catalog | Contributor | "
             "ContributorID | MagType | Magnitude | MagAuthor | EventLocationName\n"
             "ci3031111|1992-06-28T11:57:34.130|34.2|-116.437|-0.1|ci|ci|ci|ci3031111|mw|7.3|ci|"
             "Landers, CA\n"
             "ci3031425|1992-06-28T15:05:30.730|34.203|-116.827|3.6|ci|ci|ci|ci3031425|mw|6.3|ci|"
             "Big Bear\n");
  std::string error;
  const auto report = ImportCatalog(home.path(), home / "events.txt", 6.5f, &error);
  ASSERT_TRUE(report) << error;
  EXPECT_EQ(report->imported, 1);
  EXPECT_EQ(report->below_floor, 1);
  EXPECT_EQ(ReadBytes(home / "EQJUN92.DAT"), "28,1157, 7.3 -116.437  34.2 \r\n");
}

TEST(ImportTest, AppendsToAnExistingMonthFoundInAnyCase) {
  ScratchDir home;
  WriteBytes(home / "eqjun92.dat", "01,0000, 3 -117  34 ");
  WriteBytes(home / "cat.csv",
             "time,latitude,longitude,depth_km,magnitude,magnitude_type,source\n"
             "1992-06-28T11:57:34.130Z,34.20000,-116.43700,-0.10,7.30,mw,ci3031111\n");
  std::string error;
  ASSERT_TRUE(ImportCatalog(home.path(), home / "cat.csv", 3.0f, &error)) << error;
  EXPECT_EQ(ReadBytes(home / "eqjun92.dat"),
            "01,0000, 3 -117  34 \r\n28,1157, 7.3 -116.437  34.2 \r\n");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.path()))
    ++files;
  EXPECT_EQ(files, 2);  // no second EQJUN92.DAT beside it
}

TEST(ImportTest, RefusesAFileWithoutTheNeededColumns) {
  ScratchDir home;
  WriteBytes(home / "x.csv", "time,lat,lon,mag\n1994-01-17T12:30:55Z,34,-118,6\n");
  std::string error;
  EXPECT_FALSE(ImportCatalog(home.path(), home / "x.csv", std::nullopt, &error));
  EXPECT_NE(error.find("no column \"latitude\""), std::string::npos) << error;
  EXPECT_FALSE(ImportCatalog(home.path(), home / "none.csv", std::nullopt, &error));
  EXPECT_NE(error.find("File not found"), std::string::npos) << error;
}

TEST(ImportTest, CommandLinePrintsCountsPerFileAndSkips) {
  ScratchDir home;
  WriteBytes(home / "cat.csv",
             "time,latitude,longitude,depth_km,magnitude,magnitude_type,source\n"
             "1992-06-28T11:57:34.130Z,34.20000,-116.43700,-0.10,7.30,mw,ci3031111\n"
             "1992-06-28T12:00:00.000Z,34.1,-116.4,1,2.5,ml,ci1\n"
             "1994-01-17T12:30:55.390Z,34.213,-118.537,18.2,6.70,mw,ci3144585\n"
             "1997-01-01T00:00:00.000Z,34.2,-116.4,1,4.0,ml,ci2\n"
             "1994-01-17T12:40:00Z,34.2,-118.5,1,,,ci3\n"
             "1994-01-17T12:41:00Z,34.2\n");
  const auto r =
      testing::RunCommand({QUAVIS_BINARY_DIR "/seisin", "--import", (home / "cat.csv").string(),
                           "--min-mag", "3", "--home", home.path().string()},
                          home.path().string());
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"2 events imported\n", "  EQJUN92.DAT   1\n", "  EQJAN94.DAT   1\n", "4 events skipped\n",
        "  1 below magnitude 3\n", "  1 outside the month table", "  1 with no magnitude\n",
        "  1 unreadable, line 7\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " not in:\n" << r.out;
  }
  const auto usage =
      testing::RunCommand({QUAVIS_BINARY_DIR "/seisin", "--import"}, home.path().string());
  EXPECT_EQ(usage.status, 2);
}

TEST(ImportTest, ADirectoryIsCalledOne) {
  ScratchDir home;
  std::filesystem::create_directory(home / "cat.csv");
  std::string error;
  EXPECT_FALSE(ImportCatalog(home.path(), home / "cat.csv", std::nullopt, &error));
  EXPECT_EQ(error, (home / "cat.csv").string() + ": is a directory");
}

TEST(ImportTest, ALineLongerThanTheBoundIsUnreadableWithItsNumber) {
  ScratchDir home;
  const std::string row = "1994-01-17T12:30:00Z,34.25,-118.5,6.5,Northridge\n";
  // Line 3 is a whole row, but its place name alone is 1 MiB.
  WriteBytes(home / "cat.csv", "time,latitude,longitude,mag,place\n" + row +
                                   "1994-01-17T12:31:00Z,34.5,-118.25,3.5," +
                                   std::string(1 << 20, 'x') + "\n" + row +
                                   std::string(CatalogLines::kMaxLine, 'x'));
  std::string error;
  const auto report = ImportCatalog(home.path(), home / "cat.csv", std::nullopt, &error);
  ASSERT_TRUE(report) << error;
  EXPECT_EQ(report->imported, 2);
  // The last line is as long as the bound: read, and refused as a row.
  EXPECT_EQ(report->unreadable_lines, (std::vector<long>{3, 5}));
}

TEST(ImportTest, AnUnreadableEndOfAMonthFileIsKeptAsideAndSaid) {
  ScratchDir home;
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
  EXPECT_EQ(ReadBytes(home / "EQJAN94.DAT.bad"), "02,1400, 2");
  testing::ExpectOldKeptAndAllReadable(home / "EQJAN94.DAT", old,
                                       {{"17", "1230", 6.5f, -118.5f, 34.25f}});
}

}  // namespace
}  // namespace quavis
