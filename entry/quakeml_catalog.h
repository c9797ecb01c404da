#pragma once

#include <filesystem>
#include <string>

#include "entry/catalog_event.h"

namespace quavis {

// QuakeML 1.2: each eventParameters/event with its preferred origin (time,
// latitude, longitude) and preferred magnitude, else the first of each, and
// its type. Streamed: memory does not grow with the file. Not this format:
// XML whose root is not quakeml.
ReadEnd ReadQuakeMl(const std::filesystem::path& file, CatalogSink& sink, std::string* error);

}  // namespace quavis
