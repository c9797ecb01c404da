#include "import/geojson_catalog.h"

#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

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
std::optional<int64_t> Milliseconds(od::value& v, od::document& doc) {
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

// Calls each(key, value) for the fields of an object in their order, so a
// key given twice counts as the last one given, as JavaScript's JSON.parse
// has it; false when a field does not read or each says so.
template <typename Each>
bool ForEachField(od::object& object, od::document& doc, Each each) {
  for (auto result : object) {
    od::field field;
    std::string_view key;
    if (std::move(result).get(field) || field.unescaped_key().get(key)) return false;
    if (!each(key, field.value()) || !doc.is_alive()) return false;
  }
  return doc.is_alive();
}

// Longitude and latitude, the first two coordinates of the Point.
bool Coordinates(od::value& value, od::document& doc, CatalogEvent& event) {
  od::array coordinates;
  if (value.get_array().get(coordinates)) return false;
  std::optional<float> lon_lat[2];
  int i = 0;
  for (auto item : coordinates) {
    od::value v;
    if (item.get(v)) return false;
    lon_lat[i] = NumberText(v);
    if (!doc.is_alive()) return false;
    if (++i == 2) break;
  }
  if (!lon_lat[0] || !lon_lat[1] || !IsPosition(*lon_lat[1], *lon_lat[0])) return false;
  event.longitude = *lon_lat[0];
  event.latitude = *lon_lat[1];
  return true;
}

enum class Found { kMissing, kNull, kUnreadable, kRead };

Found Geometry(od::value& value, od::document& doc, CatalogEvent& event) {
  if (IsNull(value, doc)) return Found::kNull;
  od::object geometry;
  if (!doc.is_alive() || value.get_object().get(geometry)) return Found::kUnreadable;
  bool position = false;
  const bool read = ForEachField(geometry, doc, [&](std::string_view key, od::value& v) {
    if (key == "coordinates") position = Coordinates(v, doc, event);
    return true;
  });
  return read && position ? Found::kRead : Found::kUnreadable;
}

bool Properties(od::value& value, od::document& doc, CatalogEvent& event) {
  od::object properties;
  if (value.get_object().get(properties)) return false;
  std::optional<int64_t> time;
  bool magnitude = true, type = true;  // read, or not given
  const bool read = ForEachField(properties, doc, [&](std::string_view key, od::value& v) {
    if (key == "time") {
      time = Milliseconds(v, doc);
    } else if (key == "updated") {
      event.updated_ms = IsNull(v, doc) || !doc.is_alive() ? std::nullopt : Milliseconds(v, doc);
    } else if (key == "ids") {
      std::string_view text;
      if (!IsNull(v, doc) && doc.is_alive() && !v.get_string().get(text)) AddEventIds(event, text);
    } else if (key == "mag") {
      event.magnitude.reset();
      magnitude = IsNull(v, doc) || (doc.is_alive() && (event.magnitude = NumberText(v)));
    } else if (key == "type") {
      event.earthquake = true;
      std::string_view text;
      type = IsNull(v, doc) || (doc.is_alive() && !v.get_string().get(text));
      if (type && doc.is_alive()) event.earthquake = IsEarthquakeType(text);
    }
    return true;
  });
  if (!read || !time || !magnitude || !type) return false;
  event.time = *FromUnixMilliseconds(*time);
  event.origin_ms = *time;
  return true;
}

// The event of one feature: nothing with the reason it was left out (the
// caller then asks whether the document is still alive).
std::optional<CatalogEvent> ReadFeature(od::object& feature, od::document& doc, Skip* reason) {
  CatalogEvent event{};
  event.earthquake = true;
  Found geometry = Found::kMissing;
  bool properties = false;
  const bool read = ForEachField(feature, doc, [&](std::string_view key, od::value& v) {
    if (key == "geometry") {
      geometry = Geometry(v, doc, event);
    } else if (key == "properties") {
      event.magnitude.reset();
      event.earthquake = true;
      properties = Properties(v, doc, event);
    } else if (key == "id") {
      std::string_view text;
      if (!IsNull(v, doc) && doc.is_alive() && !v.get_string().get(text)) AddEventId(event, text);
    }
    return true;
  });
  *reason = Skip::kUnreadable;
  if (!read) return std::nullopt;
  if (geometry == Found::kMissing || geometry == Found::kNull) {
    *reason = Skip::kNoOrigin;
    return std::nullopt;
  }
  if (geometry != Found::kRead || !properties) return std::nullopt;
  return event;
}

// The largest file read; simdjson needs up to about five times its size.
constexpr size_t kMaxFile = size_t{256} << 20;

// The whole file, with the padding the parser reads past its end.
bool ReadWhole(int fd, simdjson::padded_string& into, std::string* error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    *error = FileErrorText(errno);
    return false;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  if (size > kMaxFile) {
    *error = "GeoJSON of " + std::to_string(size >> 20) +
             " MiB; it is read whole, so at most 256 MiB (QuakeML and CSV have no bound)";
    return false;
  }
  into = simdjson::padded_string(size);
  if (into.data() == nullptr) {
    *error = "not enough memory to read it (" + std::to_string(size >> 20) + " MiB of GeoJSON)";
    return false;
  }
  size_t have = 0;
  while (have < into.size()) {
    const ssize_t n = ::pread(fd, into.data() + have, into.size() - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = FileErrorText(errno);
      return false;
    }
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

ReadEnd ReadFeatures(od::array& features, od::document& doc, CatalogSink& sink,
                     std::string* error) {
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

}  // namespace

ReadEnd ReadGeoJson(int fd, CatalogSink& sink, std::string* error) {
  simdjson::padded_string json;
  if (!ReadWhole(fd, json, error)) return ReadEnd::kBroken;
  size_t skip = 0;
  if (json.size() >= 3 && std::string_view(json.data(), 3) == "\xEF\xBB\xBF") skip = 3;
  od::parser parser;
  od::document doc;
  const auto broken = [&](simdjson::error_code e) {
    *error = e == simdjson::MEMALLOC ? "not enough memory to read it (" +
                                           std::to_string(json.size() >> 20) + " MiB of GeoJSON)"
                                     : std::string("broken JSON: ") + simdjson::error_message(e);
    return ReadEnd::kBroken;
  };
  // The padding stays behind the document when the mark in front is passed over.
  if (const auto e = parser
                         .iterate(json.data() + skip, json.size() - skip,
                                  json.size() + simdjson::SIMDJSON_PADDING - skip)
                         .get(doc)) {
    return broken(e);
  }
  od::object root;
  if (const auto e = doc.get_object().get(root)) {
    if (e != simdjson::INCORRECT_TYPE) return broken(e);
    *error = kNotACollection;
    return ReadEnd::kNotThisFormat;
  }
  // The root's type may follow its features: a first pass finds the type
  // (the last given) and how many times features are given.
  std::optional<std::string> type;
  int feature_lists = 0;
  const bool scanned = ForEachField(root, doc, [&](std::string_view key, od::value& v) {
    std::string_view text;
    if (key == "type")
      type = v.get_string().get(text) ? std::nullopt : std::optional(std::string(text));
    if (key == "features") ++feature_lists;
    return true;
  });
  if (!scanned) {
    if (!doc.is_alive()) return broken(simdjson::TAPE_ERROR);
    *error = kNotACollection;
    return ReadEnd::kNotThisFormat;
  }
  doc.rewind();
  if (const auto e = doc.get_object().get(root)) return broken(e);
  // What an event's own page offers: one Feature, a collection of one.
  if (type == "Feature") return TakeFeature(root, 1, doc, sink, error);
  if (type != "FeatureCollection" || feature_lists == 0) {
    *error = kNotACollection;
    return ReadEnd::kNotThisFormat;
  }
  ReadEnd end = ReadEnd::kDone;
  bool listed = false;
  int seen = 0;
  const bool read = ForEachField(root, doc, [&](std::string_view key, od::value& v) {
    if (key != "features" || ++seen < feature_lists) return true;
    od::array features;
    if (v.get_array().get(features)) return false;
    listed = true;
    end = ReadFeatures(features, doc, sink, error);
    return end == ReadEnd::kDone;
  });
  if (end != ReadEnd::kDone) return end;
  if (!listed && doc.is_alive()) {
    *error = kNotACollection;
    return ReadEnd::kNotThisFormat;
  }
  if (!read) return broken(simdjson::TAPE_ERROR);
  return ReadEnd::kDone;
}

}  // namespace quavis
