// The catalog readers that natively use expat and simdjson, in the page
// (and the fetch that natively uses libcurl):
// the browser's own JSON parser takes the file apart, and this code turns
// each feature into its event by the native reader's rules (the same field
// parsers), for the importer's one record path.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/eventfile.h"
#include "import/catalog_fields.h"
#include "import/geojson_catalog.h"
#include "import/http_fetch.h"
#include "import/quakeml_catalog.h"
#include "import/quakeml_event.h"

namespace quavis {

namespace {

// The page's parse of a GeoJSON text (web/catalogs.js says its form).
EM_JS(char*, PageParseGeoJson, (const char* text, int length),
      { return allocateUTF8(quavisCatalogs.parseGeoJson(UTF8ToString(text, length))); });

std::vector<std::string_view> Split(std::string_view s, char by) {
  std::vector<std::string_view> parts;
  for (size_t at = 0;;) {
    const size_t end = s.find(by, at);
    parts.push_back(
        s.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return parts;
    at = end + 1;
  }
}

char Tag(std::string_view v) { return v.empty() ? 'm' : v[0]; }
std::string_view Body(std::string_view v) { return v.substr(1); }

std::optional<float> Number(std::string_view v) {
  if (Tag(v) != 'd') return std::nullopt;
  return ParseDecimal<float>(Body(v));
}

// A time in milliseconds since 1970, as the native reader takes it: an
// integer, else a finite number rounded down.
std::optional<int64_t> Milliseconds(std::string_view v) {
  if (Tag(v) != 'd') return std::nullopt;
  const std::string digits(Body(v));
  if (digits.size() > kMaxValue) return std::nullopt;
  char* end = nullptr;
  const double ms = std::strtod(digits.c_str(), &end);
  if (end != digits.c_str() + digits.size()) return std::nullopt;
  return FlooredUnixMilliseconds(ms);
}

// One feature line: its event, or nothing with the reason it was left out.
std::optional<CatalogEvent> Feature(std::string_view line, Skip* reason) {
  *reason = Skip::kUnreadable;
  const auto f = Split(line, '\x1f');
  if (f.empty() || f[0] != "f") return std::nullopt;
  CatalogEvent event{};
  event.earthquake = true;
  size_t i = 1;
  const char geometry = Tag(f[i]);
  std::optional<float> lon, lat;
  if (geometry == 'g') {
    lon = Number(f[i + 1]);
    lat = Number(f[i + 2]);
    i += 3;
  } else {
    ++i;
  }
  bool properties = false;
  std::optional<int64_t> time;
  if (Tag(f[i]) == 'p') {
    const std::string_view t = f[i + 1], updated = f[i + 2], ids = f[i + 3], mag = f[i + 4],
                           type = f[i + 5];
    time = Milliseconds(t);
    if (Tag(updated) == 'd') event.updated_ms = Milliseconds(updated);
    if (Tag(ids) == 's') AddEventIds(event, Body(ids));
    bool magnitude = Tag(mag) == 'm' || Tag(mag) == 'n';
    if (Tag(mag) == 'd') magnitude = (event.magnitude = Number(mag)).has_value();
    bool typed = Tag(type) == 'm' || Tag(type) == 'n';
    if (Tag(type) == 's') {
      typed = true;
      event.earthquake = IsEarthquakeType(Body(type));
    }
    properties = time && magnitude && typed;
    i += 6;
  } else {
    ++i;
  }
  if (i < f.size() && Tag(f[i]) == 's') AddEventId(event, Body(f[i]));
  if (geometry == 'm' || geometry == 'n') {
    *reason = Skip::kNoOrigin;
    return std::nullopt;
  }
  if (geometry != 'g' || !lon || !lat || !IsPosition(*lat, *lon) || !properties)
    return std::nullopt;
  event.longitude = *lon;
  event.latitude = *lat;
  event.time = *FromUnixMilliseconds(*time);
  event.origin_ms = *time;
  return event;
}

constexpr size_t kMaxFile = size_t{256} << 20;

bool ReadWhole(int fd, std::string& into, std::string* error, const char* format) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    *error = FileErrorText(errno);
    return false;
  }
  if (static_cast<size_t>(st.st_size) > kMaxFile) {
    *error = std::string(format) + " of " + std::to_string(st.st_size >> 20) +
             " MiB; it is read whole, so at most 256 MiB";
    return false;
  }
  into.resize(static_cast<size_t>(st.st_size));
  size_t have = 0;
  while (have < into.size()) {
    const ssize_t n = ::pread(fd, into.data() + have, into.size() - have, static_cast<off_t>(have));
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  into.resize(have);
  return true;
}

// The page's parse of a QuakeML text (web/catalogs.js says its form).
EM_JS(char*, PageParseQuakeMl, (const char* text, int length),
      { return allocateUTF8(quavisCatalogs.parseQuakeMl(UTF8ToString(text, length))); });

// A text as the native reader keeps it: from its first character that is
// not white space, at most kMaxValue of them; too long when more follow.
std::string Kept(std::string_view text, bool* too_long) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  text.remove_prefix(first);
  text = text.substr(0, text.find_last_not_of(kBlanks) + 1);
  if (text.size() > kMaxValue) *too_long = true;
  return std::string(text.substr(0, kMaxValue));
}

QuakeMlEvent QuakeMlEventOf(std::string_view line) {
  const auto f = Split(line, '\x1f');
  QuakeMlEvent e;
  const auto at = [&](size_t i) { return i < f.size() ? f[i] : std::string_view(); };
  e.type = Kept(at(0), &e.too_long);
  e.preferred_origin = std::string(Trim(Kept(at(1), &e.too_long)));
  e.preferred_magnitude = std::string(Trim(Kept(at(2), &e.too_long)));
  e.creation_time = Kept(at(3), &e.too_long);
  if (at(4).size() <= kMaxValue) e.public_id = std::string(at(4));
  if (at(5).size() <= kMaxValue) e.source_id = std::string(at(5));
  if (!at(6).empty()) {
    for (std::string_view o : Split(at(6), '\x1d')) {
      const auto p = Split(o, '\x1c');
      if (p.size() != 4) continue;
      bool too_long = false;
      QuakeMlOrigin origin{std::string(p[0]), Kept(p[1], &too_long), Kept(p[2], &too_long),
                           Kept(p[3], &too_long)};
      e.too_long |= too_long;
      KeepQuakeMlItem(e.origins, std::move(origin), e.preferred_origin);
    }
  }
  if (!at(7).empty()) {
    for (std::string_view m : Split(at(7), '\x1d')) {
      const auto p = Split(m, '\x1c');
      if (p.size() != 2) continue;
      KeepQuakeMlItem(e.magnitudes, QuakeMlMagnitude{std::string(p[0]), Kept(p[1], &e.too_long)},
                      e.preferred_magnitude);
    }
  }
  return e;
}

// Reads the file whole and has the page parse it. The parse's first line
// says how it went ('b' broken, 'j' another format, with a detail); each
// line after it is one record, handed to take(number, line) until it
// returns false. A broken file's error is broken_prefix and the detail.
template <typename Other, typename Take>
ReadEnd ReadParsed(int fd, const char* format, char* (*parse)(const char*, int), std::string* error,
                   const char* broken_prefix, Other other, Take take) {
  std::string file;
  if (!ReadWhole(fd, file, error, format)) return ReadEnd::kBroken;
  char* parsed = parse(file.data(), static_cast<int>(file.size()));
  const std::string text = parsed ? parsed : "bthe browser could not parse it";
  std::free(parsed);
  const auto lines = Split(text, '\x1e');
  const std::string_view head = lines.front();
  if (Tag(head) == 'b') {
    *error = broken_prefix + std::string(Body(head));
    return ReadEnd::kBroken;
  }
  if (Tag(head) == 'j') {
    *error = other(Body(head));
    return ReadEnd::kNotThisFormat;
  }
  for (size_t n = 1; n < lines.size(); ++n) {
    if (!take(static_cast<long>(n), lines[n])) return ReadEnd::kStopped;
  }
  return ReadEnd::kDone;
}

}  // namespace

ReadEnd ReadGeoJson(int fd, CatalogSink& sink, std::string* error) {
  return ReadParsed(
      fd, "GeoJSON", PageParseGeoJson, error, "broken JSON: ",
      [](std::string_view) {
        return std::string("JSON that is not a GeoJSON FeatureCollection or Feature");
      },
      [&](long number, std::string_view line) {
        Skip reason;
        const auto event = Feature(line, &reason);
        if (!event) {
          sink.Skipped(number, reason);
          return true;
        }
        return sink.Take(number, *event);
      });
}

// The page fetches with the browser, not libcurl: the importer here reads
// only files the page hands it.
bool IsHttpUrl(const std::string&) { return false; }
FetchLimits FetchLimits::FromEnvironment() { return {}; }
FetchResult Fetch(const std::string& url, const std::filesystem::path&, const FetchLimits&,
                  const FetchValidators*, const std::atomic<bool>*) {
  FetchResult result;
  result.error = "the page fetches no URL itself: " + url;
  return result;
}

ReadEnd ReadQuakeMl(int fd, CatalogSink& sink, std::string* error) {
  return ReadParsed(
      fd, "QuakeML", PageParseQuakeMl, error, "",
      [](std::string_view root) { return "XML with root element " + std::string(root); },
      [&](long number, std::string_view line) {
        const QuakeMlEvent e = QuakeMlEventOf(line);
        if (e.too_long) {
          sink.Skipped(number, Skip::kUnreadable);
        } else if (e.origins.empty()) {
          sink.Skipped(number, Skip::kNoOrigin);
        } else if (const auto event = ResolveQuakeMlEvent(e)) {
          return sink.Take(number, *event);
        } else {
          sink.Skipped(number, Skip::kUnreadable);
        }
        return true;
      });
}

}  // namespace quavis
