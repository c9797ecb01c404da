#pragma once

#include <string_view>
#include <vector>

#include "common/geometry.h"
#include "viewer/layers/county_lines.h"
#include "viewer/shell/shell_state.h"

namespace quavis {

class Console;

// What a region or county code shows.
struct View {
  const char* code;  // upper case; the lower-case code selects it too
  const char* name;  // as on the map menu
  // West and east longitude, north and south latitude, as the window's
  // corners (x1, y1)-(x2, y2).
  struct {
    float x1, y1, x2, y2;
  } window;
  std::vector<CountyTable> tables;   // drawn in this order
  std::vector<Segment> extra_lines;  // colour 3
  bool base_map;                     // else straight to the command bar
};

const std::vector<View>& Views();

// The view of a code in all capitals or all small letters; null otherwise.
const View* FindView(std::string_view code);

void DrawCountyTable(Console& con, CountyTable table);

// Clears the view port, sets the view's window and draws its county lines
// and extra lines. Returns whether the base map follows.
bool ApplyView(Console& con, const View& view);

// The county guide view, up to the base map that follows it.
void ShowGuideView(Console& con, ShellState& state);

// After a zoom, the whole-state view's lines from the Oregon corner and the
// Mexican border, carried on to the edge of the current window where it
// reaches further, so that the ocean fill stays at sea.
void DrawClosingLines(Console& con);

}  // namespace quavis
