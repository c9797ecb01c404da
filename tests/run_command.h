#pragma once

// Runs one of the built programs as a user would, without a shell.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/scratch_dir.h"

extern char** environ;

namespace quavis::testing {

struct CommandResult {
  // Stays -1 if the program could not be started; death by a signal gives 128 plus its number, so
  // SIGKILL (9) reads as 137.
  int status = -1;
  std::string out;
  std::string err;
};

// Starts the program with its output in files of scratch (stdout, stderr);
// in_scratch runs it there too. The child's pid, or -1 if it did not start.
inline pid_t SpawnCommand(const std::vector<std::string>& args, const std::string& scratch,
                          bool in_scratch = false) {
  const std::string out = scratch + "/stdout", err = scratch + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_scratch) posix_spawn_file_actions_addchdir_np(&actions, scratch.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Output goes to files in scratch; in_scratch runs the program there too.
inline CommandResult RunCommand(const std::vector<std::string>& args, const std::string& scratch,
                                bool in_scratch = false) {
  CommandResult r;
  const pid_t pid = SpawnCommand(args, scratch, in_scratch);
  if (pid > 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  r.out = ReadBytes(scratch + "/stdout");
  r.err = ReadBytes(scratch + "/stderr");
  return r;
}

// The built seisin with args, as a user would run it, its output kept in scratch.
inline CommandResult Seisin(std::vector<std::string> args, const ScratchDir& scratch) {
  args.insert(args.begin(), QUAVIS_BINARY_DIR "/seisin");
  return RunCommand(args, scratch.path().string());
}

}  // namespace quavis::testing
