#include <string>

#include "common/dospath.h"
#include "common/eventfile.h"
#include "viewer/layers/towns.h"

namespace quavis {

namespace {

constexpr const char* kTownFile = "C:\\QUAVIS\\CALTOWNS.DAT";
constexpr const char* kTownFileName = "CALTOWNS.DAT";
constexpr float kMarkRadius = 0.004f;
constexpr int kMarkColour = 14;
constexpr int kMessageColour = 4;
constexpr double kMessageSeconds = 2;

// The command bar rewrites row 1 as soon as the layer returns, so the message
// stays up until a key (which is then the next command) or a short wait.
void Report(Console& console, const std::string& what) {
  std::string line = what + ": " + kTownFileName;
  line.resize(Console::kColumns, ' ');
  console.LocateCursor(1, 1);
  console.SetTextColor(kMessageColour);
  console.PrintText(line, true);
  console.Beep();
  console.Pause(kMessageSeconds);
}

}  // namespace

void Towns(Console& console) {
  std::string error;
  auto reader = EventReader::Open(ResolveDosPath(kTownFile), &error);
  if (!reader) {
    Report(console, error);
    return;
  }
  while (!reader->AtEnd()) {
    Point town;
    if (!reader->ReadNumber(town.x) || !reader->ReadNumber(town.y)) {
      Report(console, "Input past end of file");
      return;
    }
    console.DrawCircle(town, kMarkRadius, kMarkColour);
    console.FloodFill(town, kMarkColour, kMarkColour);
  }
}

}  // namespace quavis
