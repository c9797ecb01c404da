#pragma once

#include <string>

#include "import/catalog_event.h"

namespace quavis {

// GeoJSON as the catalog services' event feeds and searches give it: a
// FeatureCollection of Points [longitude, latitude, depth] whose properties
// hold mag, time (milliseconds since 1970) and type. A feature without a
// geometry has no origin. Not this format: JSON that is not a
// FeatureCollection.
// Reads from fd, a regular file at its start (it stays open).
ReadEnd ReadGeoJson(int fd, CatalogSink& sink, std::string* error);

}  // namespace quavis
