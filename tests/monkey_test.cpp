// Long random key runs through the real programs: the viewer, its playback
// of ALL, the hand-over to the entry program and back. They must end
// normally and, on the sanitizer build, without a report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"
#include "tests/session.h"

extern char** environ;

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

struct Outcome {
  int status = -1;
  std::string err;
};

// The viewer as a user starts it, in dir, with its own copy of the data.
Outcome RunViewerIn(const std::filesystem::path& dir, const std::string& keys) {
  std::filesystem::copy(SourceDir() / "data", dir / "home");
  std::ofstream(dir / "keys.txt") << keys;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {
      (BinaryDir() / "quavis").string(), "--headless",  "--home",
      (dir / "home").string(),           "--keys-file", (dir / "keys.txt").string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Outcome outcome;
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    outcome.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.err = ReadBytes(dir / "stderr");
  return outcome;
}

TEST(Monkey, LongRandomKeyRunsEndNormally) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    ScratchDir dir;
    const std::string keys = MonkeyKeys(seed, 3000);
    const Outcome r = RunViewerIn(dir.path(), keys);
    EXPECT_EQ(r.status, 0) << "seed " << seed;
    EXPECT_EQ(r.err, "") << "seed " << seed;
  }
}

}  // namespace
}  // namespace quavis::testing
