// CATOWNS1: the towns of the town file, marked over the map.
#include "viewer/layers/towns.h"

#include <string>

#include "common/dospath.h"
#include "common/eventfile.h"
#include "viewer/file_report.h"

namespace quavis {

namespace {

constexpr const char* kTownFile = "C:\\QUAVIS\\CALTOWNS.DAT";
constexpr const char* kTownFileName = "CALTOWNS.DAT";
// This is in world units, not pixels, so the discs grow on screen as the view closes in.
constexpr float kMarkRadius = 0.004f;
constexpr int kMarkColour = kYellow;

}  // namespace

void Towns(Console& console) {
  std::string error;
  auto reader = EventReader::Open(ResolveDosPath(console.home(), kTownFile), &error);
  if (!reader) {
    ReportFileError(console, error, kTownFileName);
    return;
  }
  while (!reader->AtEnd()) {
    Point town;
    // Both numbers are read before anything is drawn, so a town that lacks its second number
    // leaves no mark.
    if (!reader->ReadNumber(town.x) || !reader->ReadNumber(town.y)) {
      ReportFileError(console, "Input past end of file", kTownFileName);
      return;
    }
    console.DrawCircle(town, kMarkRadius, kMarkColour);
    // The ring has to come first: the fill starts at its centre and stops at the same yellow.
    console.FloodFill(town, kMarkColour, kMarkColour);
  }
}

}  // namespace quavis
