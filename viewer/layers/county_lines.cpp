/*
 * Binds each county table to its name and colour in one list, from which the drawing operations
 * fetch their row.
 */
#include "viewer/layers/county_lines.h"

namespace quavis {

std::span<const NamedTable> CountyLineTables() {
  // Static, because the returned span only points at these rows.
  static const NamedTable tables[] = {
      {"CountyLinesN1", kCountyLinesN1, kLightGrey},
      {"CountyLinesN2", kCountyLinesN2, kLightGrey},
      {"CountyLinesS1", kCountyLinesS1, kLightGrey},
      {"CountyLinesS2", kCountyLinesS2, kLightGrey},
  };
  return tables;
}

// The enumerator is the index: kS1 is 2, the third row, so enum and rows must change order
// together.
const NamedTable& CountyLineTable(CountyTable table) {
  return CountyLineTables()[static_cast<size_t>(table)];
}

void CountyLinesN1(Console& console) { DrawTable(console, CountyLineTable(CountyTable::kN1)); }
void CountyLinesN2(Console& console) { DrawTable(console, CountyLineTable(CountyTable::kN2)); }
void CountyLinesS1(Console& console) { DrawTable(console, CountyLineTable(CountyTable::kS1)); }
void CountyLinesS2(Console& console) { DrawTable(console, CountyLineTable(CountyTable::kS2)); }

}  // namespace quavis
