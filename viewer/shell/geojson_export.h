#pragma once

#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "common/geometry.h"

namespace quavis {

// Writes one GeoJSON FeatureCollection, one feature at a time.
class FeatureCollectionWriter {
 public:
  explicit FeatureCollectionWriter(std::ostream& out);
  ~FeatureCollectionWriter();
  FeatureCollectionWriter(const FeatureCollectionWriter&) = delete;
  FeatureCollectionWriter& operator=(const FeatureCollectionWriter&) = delete;

  // A two-point LineString in world coordinates with the properties table,
  // index (1-based within the table) and colour.
  void AddSegment(std::string_view table, int index, const Segment& s, int colour);
  // Any feature: geometry and properties given as JSON object text.
  void AddFeature(std::string_view geometry, std::string_view properties);
  // Closes the collection; the destructor does it if not called.
  void Finish();

 private:
  std::ostream& out_;
  bool first_ = true;
  bool finished_ = false;
};

// A JSON string literal, quotes and escapes included.
std::string JsonString(std::string_view text);
// The shortest text that reads back as the same single-precision number.
std::string JsonNumber(float value);

// Every segment of every table in order, as a FeatureCollection.
void WriteSegmentFeatureCollection(std::ostream& out, std::span<const NamedTable> tables);
void WriteSegmentFeatureCollection(std::ostream& out, std::span<const NamedColouredTable> tables);

// Writes the built-in tables as GeoJSON files into dir (created if missing).
// False, with a message in error, when a file cannot be written.
bool ExportGeoJson(const std::filesystem::path& dir, std::string* error);

}  // namespace quavis
