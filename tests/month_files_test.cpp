#include "import/month_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "common/dospath.h"
#include "tests/child_process.h"
#include "tests/scratch_dir.h"

namespace quavis {
namespace {

using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

// With room for two open files, months that come and go are closed and
// opened again; every record still lands whole, in order, in its month.
TEST(MonthFilesTest, FilesClosedForRoomAreOpenedAgainAndAppendedTo) {
  ScratchDir home;
  WriteBytes(home / "eqmar99.dat", "01,0000, 2 -116  34 ");  // no line end yet
  MonthFiles files(home.path(), 2);
  const int months[] = {1, 2, 3, 1, 3, 2, 1};
  std::string error;
  for (int i = 0; i < 7; ++i) {
    const std::string day = std::to_string(10 + i);
    ASSERT_EQ(files.Append({1999, months[i], 1, 0, 0}, {day, "0000", 3.0f, -116, 34}, &error),
              MonthFiles::Result::kWritten)
        << error;
  }
  ASSERT_TRUE(files.Close(&error)) << error;
  EXPECT_EQ(ReadBytes(home / "EQJAN99.DAT"),
            "10,0000, 3 -116  34 \r\n13,0000, 3 -116  34 \r\n16,0000, 3 -116  34 \r\n");
  EXPECT_EQ(ReadBytes(home / "EQFEB99.DAT"), "11,0000, 3 -116  34 \r\n15,0000, 3 -116  34 \r\n");
  EXPECT_EQ(ReadBytes(home / "eqmar99.dat"),
            "01,0000, 2 -116  34 \r\n12,0000, 3 -116  34 \r\n14,0000, 3 -116  34 \r\n");
  EXPECT_FALSE(std::filesystem::exists(home / "EQMAR99.DAT")) << "the existing file is used";
  EXPECT_EQ(files.per_month().at(1999 * 12), 3);
}

// Where a month's file exists in several cases, the import appends to the
// one the viewer plays: the exact name, else the one its lookup finds.
TEST(MonthFilesTest, OfSeveralSpellingsTheOneTheViewerReadsIsAppendedTo) {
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
  MonthFiles files(home.path());
  std::string error;
  for (int month = 1; month <= 4; ++month) {
    ASSERT_EQ(files.Append({1994, month, 1, 0, 0}, {"01", "0000", 3.0f, -116, 34}, &error),
              MonthFiles::Result::kWritten)
        << error;
  }
  ASSERT_TRUE(files.Close(&error)) << error;
  EXPECT_EQ(viewer_reads[0], home / "EQJAN94.DAT");
  EXPECT_EQ(viewer_reads[1], home / "EQFEB94.DAT");
  EXPECT_EQ(viewer_reads[3], home / "EQAPR94.DAT");
  for (size_t i = 0; i < std::size(spellings); ++i) {
    for (const std::string& name : spellings[i].names) {
      EXPECT_EQ(ReadBytes(home / name).empty(), home / name != viewer_reads[i]) << name;
    }
  }
}

// Told to hold more files than the open-file limit allows, the files close
// the oldest when an open fails for want of descriptors, and go on.
TEST(MonthFilesTest, TooManyOpenFilesClosesTheOldestAndGoesOn) {
  ScratchDir home;
  const int status = testing::RunInChild([&] {
    const struct rlimit limit = {40, 40};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 99;
    MonthFiles files(home.path(), 100);
    std::string error;
    for (int month = 0; month < 200; ++month) {
      if (files.Append({1980 + month / 12, month % 12 + 1, 3, 4, 5}, {"03", "0405", 3.0f, -116, 34},
                       &error) != MonthFiles::Result::kWritten) {
        return 1;
      }
    }
    return files.Close(&error) ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  for (const char* name : {"EQJAN80.DAT", "EQMAR87.DAT", "EQAUG96.DAT"}) {
    EXPECT_EQ(ReadBytes(home / name), "03,0405, 3 -116  34 \r\n") << name;
  }
}

TEST(MonthFilesTest, AFileThatCannotBeWrittenIsNamed) {
  ScratchDir home;
  std::filesystem::create_directory(home / "EQJAN99.DAT");
  MonthFiles files(home.path());
  std::string error;
  EXPECT_EQ(files.Append({1999, 1, 1, 0, 0}, {"01", "0000", 3.0f, -116, 34}, &error),
            MonthFiles::Result::kFailed);
  EXPECT_NE(error.find("EQJAN99.DAT"), std::string::npos) << error;
  EXPECT_TRUE(files.Close(&error));
}

}  // namespace
}  // namespace quavis
