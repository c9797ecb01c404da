#include "import/geojson_catalog.h"

#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <optional>
#include <string_view>

#include "common/eventfile.h"
#include "import/catalog_fields.h"

namespace quavis {

namespace {

namespace od = simdjson::ondemand;

// A number read from its own digits, so that a value reads to the same
// single-precision number as it does from any other format's text.
std::optional<float> NumberText(od::value& v) {
  od::json_type type;
  if (v.type().get(type) || type != od::json_type::number) return std::nullopt;
  std::string_view raw = v.raw_json_token();
  while (!raw.empty() &&
         (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r' || raw.back() == '\n')) {
    raw.remove_suffix(1);
  }
  return ParseDecimal<float>(raw);
}

// The reader parses as it goes: a call that meets broken JSON ends the
// document (is_alive() turns false), and a call after that would read freed
// state. So after every call that may fail, the next one waits for that check.

// Null, and the document still alive.
bool IsNull(od::value& v, od::document& doc) {
  bool null = false;
  return !v.is_null().get(null) && null && doc.is_alive();
}

// A time in milliseconds since 1970, within the years an ISO time can name.
std::optional<int64_t> Milliseconds(od::object& properties, const char* name, od::document& doc) {
  od::value v;
  if (properties.find_field_unordered(name).get(v)) return std::nullopt;
  int64_t ms;
  if (v.get_int64().get(ms)) {
    if (!doc.is_alive()) return std::nullopt;
    double fractional;
    if (v.get_double().get(fractional) || !std::isfinite(fractional) ||
        std::abs(fractional) > 1e15) {
      return std::nullopt;
    }
    ms = static_cast<int64_t>(std::floor(fractional));
  }
  if (!FromUnixMilliseconds(ms)) return std::nullopt;
  return ms;
}

// The ids of properties.ids (",ci123,us456,") and the feature's "id", in
// that order: the feature is gone back to only once its properties are read.
void Ids(od::object& feature, od::object& properties, od::document& doc, CatalogEvent& event) {
  std::string_view text;
  if (!properties.find_field_unordered("ids").get_string().get(text)) {
    for (size_t at = 0; at <= text.size();) {
      const size_t comma = std::min(text.find(',', at), text.size());
      AddEventId(event, text.substr(at, comma - at));
      at = comma + 1;
    }
  }
  if (!doc.is_alive()) return;
  if (!feature.find_field_unordered("id").get_string().get(text)) AddEventId(event, text);
}

// Longitude and latitude, the first two coordinates of the Point.
bool Position(od::value& geometry, od::document& doc, CatalogEvent& event) {
  od::array coordinates;
  if (geometry.find_field_unordered("coordinates").get_array().get(coordinates)) return false;
  std::optional<float> lon_lat[2];
  int i = 0;
  for (auto item : coordinates) {
    od::value v;
    if (item.get(v)) return false;
    if (i < 2) lon_lat[i] = NumberText(v);
    if (!doc.is_alive()) return false;
    if (++i == 2) break;
  }
  if (!lon_lat[0] || !lon_lat[1] || !IsPosition(*lon_lat[1], *lon_lat[0])) return false;
  event.longitude = *lon_lat[0];
  event.latitude = *lon_lat[1];
  return true;
}

// The event of one feature: nothing with the reason it was left out (the
// caller then asks whether the document is still alive).
std::optional<CatalogEvent> ReadFeature(od::object& feature, od::document& doc, Skip* reason) {
  *reason = Skip::kUnreadable;
  od::value geometry;
  const bool no_geometry = feature.find_field_unordered("geometry").get(geometry);
  if (!doc.is_alive()) return std::nullopt;
  if (no_geometry || IsNull(geometry, doc)) {
    *reason = Skip::kNoOrigin;
    return std::nullopt;
  }
  CatalogEvent event{};
  if (!doc.is_alive() || !Position(geometry, doc, event)) return std::nullopt;
  od::object properties;
  if (feature.find_field_unordered("properties").get_object().get(properties)) return std::nullopt;
  const auto time = Milliseconds(properties, "time", doc);
  if (!time) return std::nullopt;
  event.time = *FromUnixMilliseconds(*time);
  event.origin_ms = *time;
  od::value mag;
  const bool no_mag = properties.find_field_unordered("mag").get(mag);
  if (!doc.is_alive()) return std::nullopt;
  if (!no_mag && !IsNull(mag, doc)) {
    if (!doc.is_alive()) return std::nullopt;
    event.magnitude = NumberText(mag);
    if (!event.magnitude) return std::nullopt;
  }
  od::value type_value;
  const bool no_type = properties.find_field_unordered("type").get(type_value);
  if (!doc.is_alive()) return std::nullopt;
  if (!no_type && !IsNull(type_value, doc)) {
    std::string_view type;
    if (!doc.is_alive() || type_value.get_string().get(type)) return std::nullopt;
    event.earthquake = IsEarthquakeType(type);
  }
  if (!doc.is_alive()) return std::nullopt;
  event.updated_ms = Milliseconds(properties, "updated", doc);
  if (!doc.is_alive()) return std::nullopt;
  Ids(feature, properties, doc, event);
  if (!doc.is_alive()) return std::nullopt;
  return event;
}

// The whole file, with the padding the parser reads past its end.
bool ReadWhole(int fd, simdjson::padded_string& into) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  into = simdjson::padded_string(static_cast<size_t>(st.st_size));
  size_t have = 0;
  while (have < into.size()) {
    const ssize_t n = ::pread(fd, into.data() + have, into.size() - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // cut shorter meanwhile
    have += static_cast<size_t>(n);
  }
  if (have < into.size()) into = simdjson::padded_string(into.data(), have);
  return true;
}

constexpr const char* kNotACollection = "JSON that is not a GeoJSON FeatureCollection or Feature";

// One feature's event to the sink, or its reason to be left out.
ReadEnd TakeFeature(od::object& feature, long number, od::document& doc, CatalogSink& sink,
                    std::string* error) {
  Skip reason;
  const auto event = ReadFeature(feature, doc, &reason);
  if (!doc.is_alive()) {
    *error = "feature " + std::to_string(number) + ": broken JSON";
    return ReadEnd::kBroken;
  }
  if (event) {
    if (!sink.Take(number, *event)) return ReadEnd::kStopped;
  } else {
    sink.Skipped(number, reason);
  }
  return ReadEnd::kDone;
}

}  // namespace

ReadEnd ReadGeoJson(int fd, CatalogSink& sink, std::string* error) {
  simdjson::padded_string json;
  if (!ReadWhole(fd, json)) {
    *error = FileErrorText(errno);
    return ReadEnd::kBroken;
  }
  if (json.size() >= 3 && std::string_view(json.data(), 3) == "\xEF\xBB\xBF") {
    json = simdjson::padded_string(json.data() + 3, json.size() - 3);
  }
  od::parser parser;
  od::document doc;
  if (const auto e = parser.iterate(json).get(doc)) {
    *error = std::string("broken JSON: ") + simdjson::error_message(e);
    return ReadEnd::kBroken;
  }
  od::object root;
  if (const auto e = doc.get_object().get(root)) {
    if (e != simdjson::INCORRECT_TYPE) {
      *error = std::string("broken JSON: ") + simdjson::error_message(e);
      return ReadEnd::kBroken;
    }
    *error = kNotACollection;
    return ReadEnd::kNotThisFormat;
  }
  std::string_view type;
  if (root.find_field_unordered("type").get_string().get(type)) {
    *error = kNotACollection;
    return ReadEnd::kNotThisFormat;
  }
  // What an event's own page offers: one Feature, a collection of one.
  if (type == "Feature") return TakeFeature(root, 1, doc, sink, error);
  od::array features;
  if (type != "FeatureCollection" ||
      root.find_field_unordered("features").get_array().get(features)) {
    *error = kNotACollection;
    return ReadEnd::kNotThisFormat;
  }
  long number = 0;
  for (auto result : features) {
    ++number;
    od::value item;
    if (const auto e = result.get(item)) {
      *error = "feature " + std::to_string(number) + ": " + simdjson::error_message(e);
      return ReadEnd::kBroken;
    }
    od::object feature;
    if (item.get_object().get(feature)) {
      if (!doc.is_alive()) {
        *error = "feature " + std::to_string(number) + ": broken JSON";
        return ReadEnd::kBroken;
      }
      sink.Skipped(number, Skip::kUnreadable);
      continue;
    }
    if (const ReadEnd end = TakeFeature(feature, number, doc, sink, error); end != ReadEnd::kDone) {
      return end;
    }
  }
  return ReadEnd::kDone;
}

}  // namespace quavis
