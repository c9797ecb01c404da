/*
 * Opens a catalog, turns away what is not a regular file, and takes the format from at most 4096
 * bytes at its start. One descriptor serves all the steps and then goes to the caller, so a file
 * put under the same name in the meantime makes no difference. Early returns close it through
 * CatalogFile.
 */
#include "import/catalog_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "common/eventfile.h"

namespace quavis {

CatalogFile::~CatalogFile() {
  // A moved-from object holds -1, so the descriptor is closed once, by its last owner.
  if (fd_ >= 0) ::close(fd_);
}

std::optional<SniffedCatalog> SniffCatalog(const std::filesystem::path& file, std::string* error,
                                           bool* not_a_file) {
  *not_a_file = false;
  // Without O_NONBLOCK, opening a FIFO waits for a writer forever.
  CatalogFile opened(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (opened.fd() < 0) {
    *error = (errno == ENOENT ? "File not found" : FileErrorText(errno)) + ": " + file.string();
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(opened.fd(), &st) != 0) {
    *error = FileErrorText(errno) + ": " + file.string();
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = file.string() + ": is a directory";
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    *not_a_file = true;
    *error = "Not a file: " + file.string();
    return std::nullopt;
  }
  ::fcntl(opened.fd(), F_SETFL, ::fcntl(opened.fd(), F_GETFL) & ~O_NONBLOCK);
  // Read at an offset, so the readers start at the beginning.
  char head[4096];
  ssize_t n;
  do {
    n = ::pread(opened.fd(), head, sizeof head, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    *error = FileErrorText(errno) + ": " + file.string();
    return std::nullopt;
  }
  std::string_view s(head, static_cast<size_t>(n));
  if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
  const size_t first = s.find_first_not_of(" \t\r\n");
  // This stays for an empty or blank file too, which ReadDelimitedCatalog then reports as empty.
  CatalogFormat format = CatalogFormat::kDelimited;
  if (first != std::string_view::npos && s[first] == '<') format = CatalogFormat::kQuakeMl;
  if (first != std::string_view::npos && s[first] == '{') format = CatalogFormat::kGeoJson;
  return SniffedCatalog{format, std::move(opened)};
}

}  // namespace quavis
