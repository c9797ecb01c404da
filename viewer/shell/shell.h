#pragma once

#include "viewer/shell/shell_state.h"

namespace quavis {

class Console;

// The viewer is a loop of steps, each handing over to the next.
enum class Step {
  kMapMenu,          // ShowMapMenu
  kAskArea,          // AskArea, step 1
  kBaseMap,          // DrawBaseMap, then the command bar
  kCommandBarFull,   // CommandBar from its first step
  kCommandBarShort,  // CommandBar from its second step
};

// Start: clears the screen and runs the steps until the program ends.
void RunViewer(Console& con, ShellState& state);

Step ShowMapMenu(Console& con, ShellState& state);
Step AskArea(Console& con, ShellState& state);
Step BaseMapStep(Console& con, ShellState& state);
Step CommandBar(Console& con, ShellState& state, bool full_entry);

// The map area: the view port of the whole map, framed in yellow.
void SetMapArea(Console& con);

}  // namespace quavis
