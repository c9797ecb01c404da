/*
 * Finds the executable a DOS path stands for and replaces the running process with it. A caller
 * takes the path from Find and hands it to Start, which returns only when the other program could
 * not be started.
 */
#include "runner/exec_host.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "common/dospath.h"
#include "common/failure.h"

namespace quavis {

std::optional<std::string> FindExecutable(const std::filesystem::path& home,
                                          std::string_view dos_path, std::string* error) {
  std::filesystem::path path = ResolveDosPath(home, dos_path);
  // The DOS program names stand for the sibling executables of this one.
  std::string leaf = path.filename().string();
  std::transform(leaf.begin(), leaf.end(), leaf.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  if (leaf == "SEISIN.EXE" || leaf == "QUAVIS.EXE") {
    std::error_code ec;
    // The link names the running executable, whose directory holds its siblings. If it cannot be
    // read, the current directory is used.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Drops the four characters of ".EXE": SEISIN.EXE becomes seisin.
    std::string name = leaf.substr(0, leaf.size() - 4);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    path = (ec ? std::filesystem::path(".") : self.parent_path()) / name;
  }
  if (::access(path.c_str(), X_OK) != 0) {
    if (error) {
      const bool exists = ::access(path.c_str(), F_OK) == 0;
      *error = std::string(exists ? "Path/File access error: " : "File not found: ") +
               std::filesystem::path(dos_path.substr(dos_path.find_last_of("\\/") + 1)).string();
    }
    return std::nullopt;
  }
  return path.string();
}

std::optional<std::string> ExecHost::Find(std::string_view dos_path, std::string* error) const {
  return FindExecutable(Home(), dos_path, error);
}

int ExecHost::Start(const std::string& program, std::unique_ptr<Backend> backend) {
  Options next = options_;
  // The keys not yet typed must be taken before the backend is destroyed below.
  next.keys = backend->RemainingKeys();
  // The window closes and the terminal is restored before the other program
  // takes them over.
  backend.reset();
  std::vector<std::string> args = HandOnArguments(next);
  args.insert(args.begin(), program);
  // These point into the strings of args, which must not change from here on.
  std::vector<char*> argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  // execv discards whatever stdio still holds in its buffers, so it is written out first.
  std::fflush(nullptr);
  ::execv(program.c_str(), argv.data());
  std::cerr << name_ << ": cannot start " << program << ": " << ErrnoText(errno) << '\n';
  return 1;
}

}  // namespace quavis
