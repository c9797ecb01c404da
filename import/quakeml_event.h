#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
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

// Events carry a few origins and magnitudes; past this many only a
// preferred one is still kept.
inline constexpr size_t kMaxQuakeMlKept = 64;

// A new origin or magnitude takes a place while there is room, or over the
// last when it is the preferred one; false when it is not kept.
template <typename T>
bool KeepQuakeMlItem(std::vector<T>& items, T item, const std::string& preferred) {
  if (items.size() < kMaxQuakeMlKept) {
    items.push_back(std::move(item));
  } else if (!preferred.empty() && item.id == preferred) {
    items.back() = std::move(item);
  } else {
    return false;
  }
  return true;
}

// The event with its preferred origin and magnitude (else the first of
// each), or nothing when they do not read. origins must not be empty.
std::optional<CatalogEvent> ResolveQuakeMlEvent(const QuakeMlEvent& e);

}  // namespace quavis
