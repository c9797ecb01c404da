#pragma once

#include <string>

namespace quavis {

// The viewer's state for the whole run.
struct ShellState {
  std::string region_code;   // as typed at the area prompt; "qq" after a zoom
  std::string command_key;   // the last command key; "O" after the code OO
  std::string event_choice;  // the last month answer of the event plotter
};

}  // namespace quavis
