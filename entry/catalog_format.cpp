/*
 * Tells a catalog's format by reading at most 4096 bytes from its start and looking at the first
 * character that is not white space.
 */
#include "entry/catalog_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "common/eventfile.h"

namespace quavis {

std::optional<CatalogFormat> SniffCatalog(const std::filesystem::path& file, std::string* error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = (errno == ENOENT ? "File not found" : FileErrorText(errno)) + ": " + file.string();
    return std::nullopt;
  }
  struct stat st;
  // Opening a directory read-only succeeds, so it has to be told apart here.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    *error = file.string() + ": is a directory";
    return std::nullopt;
  }
  char head[4096];
  ssize_t n;
  do {
    n = ::read(fd, head, sizeof head);
  } while (n < 0 && errno == EINTR);
  // close may change errno, so the read's value is kept first.
  const int read_errno = errno;
  ::close(fd);
  if (n < 0) {
    *error = FileErrorText(read_errno) + ": " + file.string();
    return std::nullopt;
  }
  std::string_view s(head, static_cast<size_t>(n));
  if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
  const size_t first = s.find_first_not_of(" \t\r\n");
  // With no such character, as in an empty file, both tests fail and the answer is kDelimited.
  if (first != std::string_view::npos && s[first] == '<') return CatalogFormat::kQuakeMl;
  if (first != std::string_view::npos && s[first] == '{') return CatalogFormat::kGeoJson;
  return CatalogFormat::kDelimited;
}

}  // namespace quavis
