#include "import/month_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dospath.h"
#include "import/import.h"
#include "tests/scratch_dir.h"

namespace quavis {
namespace {

using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

TEST(MonthFilesTest, NamesGoByTwoDigitYears) {
  EXPECT_EQ(MonthFileOf(1999 * 12 + 9), "EQOCT99.DAT");
  EXPECT_EQ(MonthFileOf(1899 * 12 + 9), "EQOCT99.DAT");
  EXPECT_EQ(MonthFileOf(2000 * 12), "EQJAN00.DAT");
}

// Where a month's file exists in several cases, the import writes the
// one the viewer plays: the exact name, else the one its lookup finds.
TEST(MonthFilesTest, OfSeveralSpellingsTheOneTheViewerReadsIsWritten) {
  ScratchDir home;
  const struct {
    const char* month;  // the name the viewer asks for
    std::vector<std::string> names;
  } spellings[] = {
      {"EQJAN94.DAT", {"EQJAN94.DAT", "eqjan94.dat"}},
      {"EQFEB94.DAT", {"eqfeb94.dat", "EQFEB94.DAT"}},
      {"EQMAR94.DAT", {"eqmar94.dat", "EqMar94.dat"}},  // no exact name: the lookup's pick
      {"EQAPR94.DAT", {"EqApr94.dat", "eqapr94.dat", "EQAPR94.DAT"}},
  };
  std::vector<std::filesystem::path> viewer_reads;
  for (const auto& month : spellings) {
    for (const std::string& name : month.names) WriteBytes(home / name, "");
    viewer_reads.push_back(ResolveDosPath(home.path(), std::string("C:\\QUAVIS\\") + month.month));
  }
  std::string csv = "time,latitude,longitude,mag\n";
  for (int month = 1; month <= 4; ++month) {
    csv += "1994-0" + std::to_string(month) + "-01T00:00:00Z,34,-116,3\n";
  }
  WriteBytes(home / "cat.csv", csv);
  const auto result = ImportCatalog(home.path(), home / "cat.csv", std::nullopt);
  ASSERT_EQ(result.failure, ImportResult::Failure::kNone) << result.error;
  EXPECT_EQ(viewer_reads[0], home / "EQJAN94.DAT");
  EXPECT_EQ(viewer_reads[1], home / "EQFEB94.DAT");
  EXPECT_EQ(viewer_reads[3], home / "EQAPR94.DAT");
  for (size_t i = 0; i < std::size(spellings); ++i) {
    for (const std::string& name : spellings[i].names) {
      EXPECT_EQ(ReadBytes(home / name).empty(), home / name != viewer_reads[i]) << name;
    }
  }
}

}  // namespace
}  // namespace quavis
