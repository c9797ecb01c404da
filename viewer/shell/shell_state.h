#pragma once

#include <string>

namespace quavis {

// The viewer's state for the whole run.
struct ShellState {
  std::string region_code;   // as typed at the area prompt; "qq" after a zoom
  std::string command_key;   // the last command key; "O" after the code OO
  std::string event_choice;  // the last month answer of the event plotter
  // The county guide view is showing: its base map is not filled, and a
  // zoom from it draws into the framed map area. The map menu and a square
  // end it.
  bool guide_view = false;
};

}  // namespace quavis
