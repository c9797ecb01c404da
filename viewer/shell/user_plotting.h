#pragma once

#include <string>

#include "viewer/shell/shell.h"
#include "viewer/shell/shell_state.h"

namespace quavis {

class Console;

// The command bar's typed-input commands. Longitudes are typed as positive
// degrees west; the point (lon, lat) is the world point (-lon, lat).

// P: a white disc with a black centre at a typed point.
Step PlotTarget(Console& con, ShellState& state);

// L: a white line between two typed points.
Step PlotUserLine(Console& con, ShellState& state);

// Z: the current view port onto a typed rectangle, region code "qq", then
// the base map.
Step ZoomIn(Console& con, ShellState& state);

// S: one of the ten squares of the map area becomes the view port; the area
// prompt follows.
Step ChooseSquare(Console& con, ShellState& state);

// The square a reply names, in view-port pixels, inclusive.
struct Square {
  int x1, y1, x2, y2;
};
// False for any reply that is not exactly "1" to "10".
bool FindSquare(const std::string& reply, Square* square);

}  // namespace quavis
