#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quavis {

// A moment in UTC to the minute, as the event files keep it.
struct UtcMinute {
  int year, month, day, hour, minute;
};

// One event as a catalog reader found it.
struct CatalogEvent {
  UtcMinute time;
  float latitude = 0;
  float longitude = 0;
  std::optional<float> magnitude;     // none: the catalog gives none
  bool earthquake = true;             // the type is missing, empty or "earthquake"
  int64_t origin_ms = 0;              // the origin time to the millisecond, since 1970
  std::optional<int64_t> updated_ms;  // when the source last revised the event
  // The source's ids of the event, each followed by a comma ("ci3144585,us123,");
  // empty when it gives none.
  std::string ids;
};

// Adds one id to the event's list, unless it is empty, holds a character
// the identity store cannot keep (a comma, a blank, a control code) or is
// listed already.
void AddEventId(CatalogEvent& event, std::string_view id);

// Adds each id of a comma-separated list (",ci123,us456,") as AddEventId does.
void AddEventIds(CatalogEvent& event, std::string_view list);

// Why an event of the catalog was left out.
enum class Skip {
  kUnreadable,     // a field that does not read
  kNoOrigin,       // QuakeML: an event without an origin
  kNotEarthquake,  // quarry blasts, explosions, ...
  kNoMagnitude,
  kBelowFloor,  // under --min-mag
  kCollides,    // its file already holds the same month of another century
};
inline constexpr int kSkipReasons = 6;

// Where a reader hands what it finds. `number` is the line (CSV, FDSN
// text) or the event (QuakeML, GeoJSON) in the catalog, counting from 1.
class CatalogSink {
 public:
  virtual ~CatalogSink() = default;
  // false stops the reader: an event file could not be written.
  virtual bool Take(long number, const CatalogEvent& event) = 0;
  // A reader's own reasons: kUnreadable, kNoOrigin.
  virtual void Skipped(long number, Skip reason) = 0;
};

// How a reader ended.
enum class ReadEnd {
  kDone,
  kNotThisFormat,  // the content is not what the reader takes; nothing was handed over
  kBroken,         // the file breaks off or breaks its syntax; what came before was handed over
  kStopped,        // the sink said stop
};

}  // namespace quavis
