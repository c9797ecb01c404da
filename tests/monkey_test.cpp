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

// Copies of the programs, each started through a shell script of its name
// that notes the start in a log: a hand-over starts the program beside the
// one running, so the log holds every start-up of a run, in order.
class TracedPrograms {
 public:
  TracedPrograms() {
    for (const char* name : {"quavis", "seisin"}) {
      const std::filesystem::path real = dir_ / (std::string(name) + ".real");
      std::filesystem::copy_file(BinaryDir() / name, real);
      const std::filesystem::path script = dir_ / name;
      std::ofstream(script) << "#!/bin/sh\necho " << name << " >> '" << log().string()
                            << "'\nexec '" << real.string() << "' \"$@\"\n";
      std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
  }
  std::filesystem::path quavis() const { return dir_ / "quavis"; }
  std::filesystem::path log() const { return dir_ / "starts.log"; }

  // The programs started since the last call, one a line.
  std::string TakeLog() const {
    std::string starts = std::filesystem::exists(log()) ? ReadBytes(log()) : "";
    std::filesystem::remove(log());
    return starts;
  }

 private:
  ScratchDir dir_;
};

// The viewer as a user starts it, in dir, with its own copy of the data.
CommandResult RunViewerIn(const TracedPrograms& programs, const std::filesystem::path& dir,
                          const std::string& keys) {
  std::filesystem::copy(SourceDir() / "data", dir / "home");
  std::ofstream(dir / "keys.txt") << keys;
  return RunCommand({programs.quavis().string(), "--headless", "--home", (dir / "home").string(),
                     "--keys-file", (dir / "keys.txt").string()},
                    dir.string(), true);
}

TEST(Monkey, LongRandomKeyRunsEndNormally) {
  // Each run starts with the playback of ALL, nonstop or with its waits
  // ended by the random keys that follow, or with the hand-over to the entry
  // program and, in the last run, back again.
  const struct {
    unsigned seed;
    const char* start;
  } runs[] = {{1, "ACEFALL\\r"}, {2, "LAE1ALL\\r"}, {3, "NOE0ALL\\r"}, {4, "EQ"}, {5, "EQQ\\rY"}};
  const TracedPrograms programs;
  int to_seisin = 0, to_quavis = 0;
  for (const auto& [seed, start] : runs) {
    ScratchDir dir;
    const std::string keys = start + MonkeyKeys(seed, 3000);
    const CommandResult r = RunViewerIn(programs, dir.path(), keys);
    EXPECT_EQ(r.status, 0) << "seed " << seed;
    EXPECT_EQ(r.err, "") << "seed " << seed;
    // The viewer starts, and each hand-over is to the other program.
    const std::string starts = programs.TakeLog();
    std::string expected;
    for (size_t i = 0; expected.size() < starts.size(); ++i) {
      expected += i % 2 ? "seisin\n" : "quavis\n";
    }
    EXPECT_EQ(starts, expected) << "seed " << seed;
    for (size_t i = 1, n = starts.size() / 7; i < n; ++i) ++(i % 2 ? to_seisin : to_quavis);
  }
  EXPECT_GE(to_seisin, 1) << "the viewer handed over to the entry program";
  EXPECT_GE(to_quavis, 1) << "the entry program handed back to the viewer";
}

}  // namespace
}  // namespace quavis::testing
