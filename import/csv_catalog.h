#pragma once

#include <string>

#include "import/catalog_event.h"

namespace quavis {

// Catalogs of one event a line under a header naming the columns: the
// ComCat CSV (time,latitude,longitude,depth,mag,...,type,...), CSV with a
// magnitude column, and the FDSN event text format ('|' separated, header
// line starting with #). Rows are taken whole or not at all; a line longer
// than CatalogLines::kMaxLine is an unreadable row. Not this
// format: a file without a header that names time, latitude, longitude and
// a magnitude; error says what is missing.
// Reads from fd, a regular file at its start (it stays open).
ReadEnd ReadDelimitedCatalog(int fd, CatalogSink& sink, std::string* error);

}  // namespace quavis
