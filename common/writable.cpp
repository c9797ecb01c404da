/*
 * Tests before any output exists whether a path could be written, and turns the first obstacle
 * into a Failure. CheckWritable looks at the path itself, then leaves the directory to
 * CheckCanMakeIn when a file has to be made there.
 */
#include "common/writable.h"

#include <unistd.h>

#include <cerrno>

namespace quavis {

namespace fs = std::filesystem;

namespace {

Failure CannotWrite(const std::string& path, int errno_value, const std::string& why) {
  return {Failure::Kind::kFile, errno_value, "cannot write " + path + ": " + why};
}

}  // namespace

std::optional<Failure> CheckCanMakeIn(const fs::path& dir, const std::string& path) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return CannotWrite(path, ENOENT, "no directory " + dir.string());
  if (::access(dir.c_str(), W_OK) != 0) return CannotWrite(path, errno, ErrnoText(errno));
  return std::nullopt;
}

std::optional<Failure> CheckWritable(const std::string& path, WriteBy by) {
  std::error_code ec;
  const fs::path p(path);
  if (fs::is_directory(p, ec)) return CannotWrite(path, EISDIR, "it is a directory");
  const bool exists = fs::exists(p, ec);
  if (exists && ::access(path.c_str(), W_OK) != 0) {
    return CannotWrite(path, errno, ErrnoText(errno));
  }
  if (exists && by == WriteBy::kInPlace) return std::nullopt;
  // A bare name such as out.txt has no parent path, so the current directory is checked.
  return CheckCanMakeIn(p.has_parent_path() ? p.parent_path() : ".", path);
}

}  // namespace quavis
