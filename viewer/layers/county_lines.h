#pragma once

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

// Each draws its table in light grey (7), segment by segment in table order,
// through the world window and view port in force, which place and clip it.
void CountyLinesN1(Console& console);
void CountyLinesN2(Console& console);
void CountyLinesS1(Console& console);
void CountyLinesS2(Console& console);

}  // namespace quavis
