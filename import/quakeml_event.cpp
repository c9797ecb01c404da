/*
 * Turns the raw texts gathered for one QuakeML event into a typed CatalogEvent, or nothing when a
 * needed value does not read. The preferred origin and magnitude are chosen first, then parsed.
 */
#include "import/quakeml_event.h"

#include "import/catalog_fields.h"

namespace quavis {

namespace {

// An id that matches no item falls back to the first, just as an empty one does.
template <typename T>
const T* Preferred(const std::vector<T>& items, const std::string& id) {
  for (const T& item : items) {
    if (!id.empty() && item.id == id) return &item;
  }
  return items.empty() ? nullptr : &items.front();
}

}  // namespace

// Needs at least one origin, as the pointer is used unchecked; the reader skips events without any
// before calling.
std::optional<CatalogEvent> ResolveQuakeMlEvent(const QuakeMlEvent& e) {
  const QuakeMlOrigin* origin = Preferred(e.origins, e.preferred_origin);
  const auto time = ParseIsoMilliseconds(Trim(origin->time));
  const auto latitude = ParseDecimal<float>(Trim(origin->latitude));
  const auto longitude = ParseDecimal<float>(Trim(origin->longitude));
  if (!time || !latitude || !longitude || !IsPosition(*latitude, *longitude)) return std::nullopt;
  CatalogEvent event;
  event.time = *FromUnixMilliseconds(*time);
  event.latitude = *latitude;
  event.longitude = *longitude;
  event.earthquake = IsEarthquakeType(e.type);
  event.origin_ms = *time;
  AddEventId(event, e.source_id);
  AddEventId(event, e.public_id);
  if (!e.creation_time.empty()) event.updated_ms = ParseIsoMilliseconds(Trim(e.creation_time));
  if (const QuakeMlMagnitude* m = Preferred(e.magnitudes, e.preferred_magnitude)) {
    const std::string_view text = Trim(m->mag);
    event.magnitude = ParseDecimal<float>(text);
    // A missing or empty magnitude is allowed, but one that does not read rejects the event.
    if (!event.magnitude && !text.empty()) return std::nullopt;
  }
  return event;
}

}  // namespace quavis
