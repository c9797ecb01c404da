#pragma once

#include <span>

#include "common/console.h"
#include "common/geometry.h"

namespace quavis {

// The county-line tables COULINN1, COULINN2, COULINS1 and COULINS2: the
// boundaries between California's counties split by region, each boundary
// stored once over the four, written polyline after polyline.
extern const SegmentTable kCountyLinesN1;
extern const SegmentTable kCountyLinesN2;
extern const SegmentTable kCountyLinesS1;
extern const SegmentTable kCountyLinesS2;

// The four tables by the order of CountyLineTables().
enum class CountyTable { kN1, kN2, kS1, kS2 };

// The layer's registry: each table with its operation's name and its colour,
// light grey (7), for drawing and the GeoJSON export alike.
std::span<const NamedTable> CountyLineTables();
const NamedTable& CountyLineTable(CountyTable table);

// Each draws its table segment by segment in table order, through the world
// window and view port in force, which place and clip it.
void CountyLinesN1(Console& console);
void CountyLinesN2(Console& console);
void CountyLinesS1(Console& console);
void CountyLinesS2(Console& console);

}  // namespace quavis
