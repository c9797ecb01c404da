/*
 * Turns the built-in line tables and the views into GeoJSON text and saves it as files.
 * ExportGeoJson walks a table of file names and functions; each function fills a memory stream,
 * whose text then goes to disk. Underneath, a FeatureCollectionWriter puts out the opening when
 * constructed and the closing when finished or destroyed, with features appended in between.
 * JsonString and JsonNumber supply the text of strings and coordinates, while AddFeature takes its
 * arguments as ready JSON.
 */
#include "viewer/shell/geojson_export.h"

#include <charconv>
#include <cstdio>
#include <sstream>
#include <system_error>

#include "common/whole_file.h"
#include "viewer/layers/county_lines.h"
#include "viewer/layers/fault_lines.h"
#include "viewer/shell/state_outline.h"
#include "viewer/shell/views.h"

namespace quavis {

// Only a reference is kept, so the stream must outlive the writer, whose destructor may still
// write to it.
FeatureCollectionWriter::FeatureCollectionWriter(std::ostream& out) : out_(out) {
  out_ << "{\"type\": \"FeatureCollection\", \"features\": [";
}

FeatureCollectionWriter::~FeatureCollectionWriter() { Finish(); }

void FeatureCollectionWriter::AddFeature(std::string_view geometry, std::string_view properties) {
  // The separator comes before a feature, not after it, so the last one has no trailing comma,
  // which JSON forbids. With no features the array is simply empty.
  out_ << (first_ ? "\n" : ",\n") << "{\"type\": \"Feature\", \"geometry\": " << geometry
       << ", \"properties\": " << properties << "}";
  first_ = false;
}

void FeatureCollectionWriter::AddSegment(std::string_view table, int index, const Segment& s,
                                         int colour) {
  const std::string geometry = "{\"type\": \"LineString\", \"coordinates\": [[" + JsonNumber(s.x1) +
                               ", " + JsonNumber(s.y1) + "], [" + JsonNumber(s.x2) + ", " +
                               JsonNumber(s.y2) + "]]}";
  const std::string properties = "{\"table\": " + JsonString(table) +
                                 ", \"index\": " + std::to_string(index) +
                                 ", \"colour\": " + std::to_string(colour) + "}";
  AddFeature(geometry, properties);
}

void FeatureCollectionWriter::Finish() {
  if (finished_) return;
  out_ << "\n]}\n";
  finished_ = true;
}

std::string JsonString(std::string_view text) {
  std::string s = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        s += "\\\"";
        break;
      case '\\':
        s += "\\\\";
        break;
      case '\n':
        s += "\\n";
        break;
      case '\r':
        s += "\\r";
        break;
      case '\t':
        s += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          s += buf;
        } else {
          s += c;
        }
    }
  }
  return s + "\"";
}

std::string JsonNumber(float value) {
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no terminator, so the end of the text comes from result.ptr.
  return std::string(buf, result.ptr);
}

void WriteSegmentFeatureCollection(std::ostream& out, std::span<const NamedTable> tables) {
  FeatureCollectionWriter writer(out);
  for (const NamedTable& t : tables) {
    int index = 0;
    for (const Segment& s : t.segments) writer.AddSegment(t.name, ++index, s, t.colour);
  }
}

void WriteSegmentFeatureCollection(std::ostream& out, std::span<const NamedColouredTable> tables) {
  FeatureCollectionWriter writer(out);
  for (const NamedColouredTable& t : tables) {
    int index = 0;
    for (const ColouredSegment& s : t.segments) {
      writer.AddSegment(t.name, ++index, {s.x1, s.y1, s.x2, s.y2}, s.colour);
    }
  }
}

namespace {

void WriteOutline(std::ostream& out) { WriteSegmentFeatureCollection(out, StateOutlineTables()); }

void WriteCounties(std::ostream& out) { WriteSegmentFeatureCollection(out, CountyLineTables()); }

void WriteFaults(std::ostream& out) { WriteSegmentFeatureCollection(out, FaultLineTables()); }

// One feature per view: its window as a polygon.
void WriteViews(std::ostream& out) {
  FeatureCollectionWriter writer(out);
  for (const View& v : Views()) {
    // The window's first corner is the north-west one, so for AC the ring runs (-125, 42.5),
    // (-125, 32), (-113, 32), (-113, 42.5) and back. Swapping the corners in one axis would turn
    // it clockwise.
    const auto& w = v.window;
    const std::string x1 = JsonNumber(w.x1), y1 = JsonNumber(w.y1), x2 = JsonNumber(w.x2),
                      y2 = JsonNumber(w.y2);
    // Counter-clockwise, as GeoJSON wants its outer rings.
    const std::string geometry = "{\"type\": \"Polygon\", \"coordinates\": [[[" + x1 + ", " + y1 +
                                 "], [" + x1 + ", " + y2 + "], [" + x2 + ", " + y2 + "], [" + x2 +
                                 ", " + y1 + "], [" + x1 + ", " + y1 + "]]]}";
    std::string tables;
    for (CountyTable t : v.tables)
      tables += (tables.empty() ? "" : ", ") + JsonString(CountyLineTable(t).name);
    const std::string properties =
        "{\"code\": " + JsonString(v.code) + ", \"name\": " + JsonString(v.name) +
        ", \"tables\": [" + tables + "], \"base_map\": " + (v.base_map ? "true" : "false") + "}";
    writer.AddFeature(geometry, properties);
  }
}

// One row per exported file.
struct ExportFile {
  const char* name;
  void (*write)(std::ostream&);
};

constexpr ExportFile kExportFiles[] = {
    {"outline.geojson", WriteOutline},
    {"counties.geojson", WriteCounties},
    {"views.geojson", WriteViews},
    {"faults.geojson", WriteFaults},
};

}  // namespace

// Stops at the first failure and leaves the files already written in place.
bool ExportGeoJson(const std::filesystem::path& dir, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    if (error) *error = dir.string() + ": " + ec.message();
    return false;
  }
  for (const ExportFile& file : kExportFiles) {
    std::ostringstream out;
    // The writer inside each function is destroyed before the function returns, so the closing
    // brackets are in the text by the time it is saved.
    file.write(out);
    if (!WriteWholeFile(dir / file.name, out.view(), error)) return false;
  }
  return true;
}

}  // namespace quavis
