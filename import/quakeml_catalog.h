#pragma once

#include <string>

#include "import/catalog_event.h"

namespace quavis {

// QuakeML 1.2: each eventParameters/event with its preferred origin (time,
// latitude, longitude) and preferred magnitude, else the first of each, and
// its type. Streamed: memory does not grow with the file. Not this format:
// XML whose root is not quakeml.
// Reads from fd, a regular file at its start (it stays open).
ReadEnd ReadQuakeMl(int fd, CatalogSink& sink, std::string* error);

}  // namespace quavis
