#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace quavis {

enum class CatalogFormat {
  kQuakeMl,    // XML
  kGeoJson,    // JSON
  kDelimited,  // anything else: CSV or FDSN text, decided by its header
};

// What an import takes, for messages and help.
inline constexpr const char* kCatalogFormats =
    "QuakeML 1.2, GeoJSON FeatureCollection or Feature, ComCat CSV, FDSN event text, or CSV with "
    "columns "
    "time, latitude, longitude and magnitude";

// A catalog opened once for reading: a regular file, at its start. The
// readers read it from here, so that what was looked at is what is read.
class CatalogFile {
 public:
  explicit CatalogFile(int fd) : fd_(fd) {}
  CatalogFile(CatalogFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  CatalogFile& operator=(CatalogFile&&) = delete;
  ~CatalogFile();
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct SniffedCatalog {
  CatalogFormat format;
  CatalogFile file;
};

// Opens the file without waiting and takes the format from the first
// character of the content (after a byte-order mark and white space), never
// from the name. Nothing, with a message naming the file, when it cannot be
// read; not_a_file is set when it is neither a regular file nor a directory
// (a FIFO, a pipe, a device), which would block or never end.
std::optional<SniffedCatalog> SniffCatalog(const std::filesystem::path& file, std::string* error,
                                           bool* not_a_file);

}  // namespace quavis
