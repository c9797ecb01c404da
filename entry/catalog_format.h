#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quavis {

enum class CatalogFormat {
  kQuakeMl,    // XML
  kGeoJson,    // JSON
  kDelimited,  // anything else: CSV or FDSN text, decided by its header
};

// What an import takes, for messages and help.
inline constexpr const char* kCatalogFormats =
    "QuakeML 1.2, GeoJSON FeatureCollection, ComCat CSV, FDSN event text, or CSV with columns "
    "time, latitude, longitude and magnitude";

// The format from the first character of the content (after a byte-order
// mark and white space), never from the name. Nothing, with a message
// naming the file, when it cannot be read.
std::optional<CatalogFormat> SniffCatalog(const std::filesystem::path& file, std::string* error);

}  // namespace quavis
