#include "viewer/layers/county_lines.h"

namespace quavis {

namespace {
constexpr int kCountyLineColour = 7;
}  // namespace

void CountyLinesN1(Console& console) { DrawSegments(console, kCountyLinesN1, kCountyLineColour); }
void CountyLinesN2(Console& console) { DrawSegments(console, kCountyLinesN2, kCountyLineColour); }
void CountyLinesS1(Console& console) { DrawSegments(console, kCountyLinesS1, kCountyLineColour); }
void CountyLinesS2(Console& console) { DrawSegments(console, kCountyLinesS2, kCountyLineColour); }

}  // namespace quavis
