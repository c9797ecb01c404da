#include "common/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/failure.h"

namespace quavis {

std::filesystem::path PartialOf(const std::filesystem::path& path) {
  std::filesystem::path partial = path;
  partial += ".partial";
  return partial;
}

namespace {

// Renaming over a file makes ext4 start writing the new one out at once
// (auto_da_alloc), a millisecond and more; trading the two names and then
// removing the old file costs a tenth of that, and the name never holds
// less than a whole file.
bool TakeName(const std::filesystem::path& partial, const std::filesystem::path& path) {
#ifdef RENAME_EXCHANGE
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(partial.c_str());
    return true;
  }
#endif
  return ::rename(partial.c_str(), path.c_str()) == 0;
}

}  // namespace

bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  const std::filesystem::path partial = PartialOf(path);
  // Made as any other file, with the user's umask.
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  int failed = fd < 0 || !WriteAll(fd, bytes) ? errno : 0;
  if (fd >= 0 && ::close(fd) != 0 && failed == 0) failed = errno;
  if (failed == 0 && !TakeName(partial, path)) failed = errno;
  if (failed == 0) return true;
  if (fd >= 0) ::unlink(partial.c_str());
  if (error) *error = "cannot write " + path.string() + ": " + ErrnoText(failed);
  return false;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool WriteAllAt(int fd, off_t at, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    at += n;
  }
  return true;
}

}  // namespace quavis
