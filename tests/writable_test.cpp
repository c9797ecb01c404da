// The one check of an output before a program runs, and the one way an
// errno is said.
#include "common/writable.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/scratch_dir.h"

namespace quavis::testing {
namespace {

TEST(Writable, NamesWhyAFileCannotBeWritten) {
  const ScratchDir dir;
  WriteBytes(dir / "old.png", "x");
  const std::string here = dir.path().string();
  const struct {
    std::string path;
    WriteBy by;
    int errno_value;  // 0: writable
    std::string text;
  } kCases[] = {
      {(dir / "old.png").string(), WriteBy::kInPlace, 0, ""},
      {(dir / "old.png").string(), WriteBy::kRename, 0, ""},
      {(dir / "new.png").string(), WriteBy::kInPlace, 0, ""},
      {here, WriteBy::kInPlace, EISDIR, "cannot write " + here + ": it is a directory"},
      {(dir / "no" / "a.png").string(), WriteBy::kRename, ENOENT,
       "cannot write " + (dir / "no" / "a.png").string() + ": no directory " +
           (dir / "no").string()},
  };
  for (const auto& c : kCases) {
    const auto failure = CheckWritable(c.path, c.by);
    if (c.errno_value == 0) {
      EXPECT_FALSE(failure) << c.path << ": " << failure->text;
      continue;
    }
    ASSERT_TRUE(failure) << c.path;
    EXPECT_EQ(failure->kind, Failure::Kind::kFile);
    EXPECT_EQ(failure->errno_value, c.errno_value) << c.path;
    EXPECT_EQ(failure->text, c.text);
  }
  // The system's own words, whoever says them.
  EXPECT_EQ(ErrnoText(ENOENT), "No such file or directory");
}

}  // namespace
}  // namespace quavis::testing
