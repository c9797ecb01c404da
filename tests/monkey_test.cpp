// Long random key runs through the real programs: the viewer, its playback
// of ALL, the hand-over to the entry program and back. They must end
// normally and, on the sanitizer build, without a report.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/run_command.h"
#include "tests/scratch_dir.h"
#include "tests/session.h"

namespace quavis::testing {
namespace {

// Key-script pieces a restless user types; no '/' and no bare backslash,
// so every name typed stays in the scratch directory, and no way to quit
// (QQ, Q then N), so the run goes on to the end of the keys.
// clang-format off
const std::vector<std::string> kPieces = {
    "AC", "LA", "NO", "LN", "OO", "CS", "HN", "SF", "XY", "EQ", "M", "C", "S", "F", "E",
    "G", "T", "P", "L", "Z", "E0", "E1", "E5", "EF", "0", "1", "3", "5", "F", "Y", "x", "7",
    "ALL\\r", "JAN94\\r", "JUN92\\r", "MAR95\\r", "JAN93\\r", "FOO\\r", "3.5\\r", "118\\r",
    "-118.5\\r", "34\\r", "22\\r", "9\\r", "0\\r", "?\\r", "99\\r", "1,2\\r", "\"05\\r",
    "C:\\\\QUAVIS\\\\EQMONK\\r", "MONKEY\\r", "\\r", "\\e", "\\b", "{alt}", "{shift}",
};
// clang-format on

std::string MonkeyKeys(unsigned seed, int pieces) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> pick(0, kPieces.size() - 1);
  std::string keys;
  for (int i = 0; i < pieces; ++i) keys += kPieces[pick(random)];
  return keys;
}

// The viewer as a user starts it, in dir, with its own copy of the data.
CommandResult RunViewerIn(const std::filesystem::path& dir, const std::string& keys) {
  std::filesystem::copy(SourceDir() / "data", dir / "home");
  std::ofstream(dir / "keys.txt") << keys;
  return RunCommand({(BinaryDir() / "quavis").string(), "--headless", "--home",
                     (dir / "home").string(), "--keys-file", (dir / "keys.txt").string()},
                    dir.string(), true);
}

TEST(Monkey, LongRandomKeyRunsEndNormally) {
  // Each run starts with the playback of ALL, nonstop or with its waits
  // ended by the random keys that follow.
  const struct {
    unsigned seed;
    const char* start;
  } runs[] = {{1, "ACEFALL\\r"}, {2, "LAE1ALL\\r"}, {3, "NOE0ALL\\r"}, {4, "EQ"}};
  for (const auto& [seed, start] : runs) {
    ScratchDir dir;
    const std::string keys = start + MonkeyKeys(seed, 3000);
    const CommandResult r = RunViewerIn(dir.path(), keys);
    EXPECT_EQ(r.status, 0) << "seed " << seed;
    EXPECT_EQ(r.err, "") << "seed " << seed;
  }
}

}  // namespace
}  // namespace quavis::testing
