#pragma once

#include <optional>
#include <string>
#include <vector>

#include "import/catalog_event.h"

namespace quavis {

// One QuakeML event as a reader found it: its texts, untrimmed, as they
// stand in the file; Resolve turns it into the import's event.
struct QuakeMlOrigin {
  std::string id, time, latitude, longitude;
};

struct QuakeMlMagnitude {
  std::string id, mag;
};

struct QuakeMlEvent {
  std::string type, preferred_origin, preferred_magnitude, creation_time;
  std::string public_id, source_id;  // publicID; catalog:eventsource + catalog:eventid
  bool too_long = false;             // a text it holds is longer than any value may be
  std::vector<QuakeMlOrigin> origins;
  std::vector<QuakeMlMagnitude> magnitudes;
};

// The event with its preferred origin and magnitude (else the first of
// each), or nothing when they do not read. origins must not be empty.
std::optional<CatalogEvent> ResolveQuakeMlEvent(const QuakeMlEvent& e);

}  // namespace quavis
