// The command bar over a drawn map: one key, one command.
#include <string>

#include "common/console.h"
#include "viewer/events/playback.h"
#include "viewer/layers/fault_lines.h"
#include "viewer/layers/grid.h"
#include "viewer/layers/place_names.h"
#include "viewer/layers/towns.h"
#include "viewer/shell/shell.h"
#include "viewer/shell/user_plotting.h"
#include "viewer/shell/views.h"

namespace quavis {

namespace {

// O, A and Q are also accepted below, though not listed here. The text is 80 characters long,
// which puts the key prompt at column 77 on the E of MENU.
constexpr const char* kBar =
    "(C)TY (S)QS (F)TS (E)QS (G)RIDS (T)OWNS (N)AMES (P)TS (L)INES (Z)OOM (M)AP MENU ";

// Answers a key without a command, leaving the map as it is.
Step Refuse(Console& con) {
  con.Beep();
  con.Pause(1);
  con.Beep();
  return Step::kCommandBarShort;
}

}  // namespace

// Runs one command for one key; the returned Step tells the caller what comes next, so a command
// that leaves the map usable returns to the short entry.
Step CommandBar(Console& con, ShellState& state, bool full_entry) {
  if (full_entry) con.EraseToCursor();
  con.LocateCursor(1, 1);
  con.SetTextColour(kCyan);
  con.PrintText(kBar, true);
  con.LocateCursor(1, 77);
  con.SetTextColour(kRed);
  state.command_key = con.ReadKeys(1);
  const char key = state.command_key[0];

  switch (key) {
    case 'C':
    case 'c':
      DrawCountyTable(con, CountyTable::kS1);
      DrawCountyTable(con, CountyTable::kS2);
      DrawCountyTable(con, CountyTable::kN1);
      DrawCountyTable(con, CountyTable::kN2);
      return Step::kCommandBarShort;
    case 'F':
    case 'f':
      // Registry order matters: where traces cross, the later table's colour stays visible.
      for (const NamedColouredTable& table : FaultLineTables()) DrawTable(con, table);
      return Step::kCommandBarShort;
    case 'G':
    case 'g':
      // No test picks the right table: each call ignores codes it does not hold.
      Grid1A(con, state.region_code);
      Grid1B(con, state.region_code);
      Grid1C(con, state.region_code);
      Grid1D(con, state.region_code);
      return Step::kCommandBarShort;
    case 'T':
    case 't':
      Towns(con);
      return Step::kCommandBarShort;
    case 'N':
    case 'n':
      // Has to run first, as it blanks the bar's row and sets the colour PlaceNames2 prints in.
      PlaceNames1(con, state.region_code);
      PlaceNames2(con, state.region_code);
      return Step::kCommandBarShort;
    case 'E':
    case 'e':
      // Passed by reference, so the last answer is still there at the next E.
      PlotEvents(con, state.event_choice);
      return Step::kCommandBarShort;
    case 'P':
    case 'p':
      return PlotTarget(con, state);
    case 'L':
    case 'l':
      return PlotUserLine(con, state);
    case 'Z':
    case 'z':
      return ZoomIn(con, state);
    case 'S':
    case 's':
      return ChooseSquare(con, state);
    case 'O':
    case 'o':
      ShowGuideView(con, state);
      return Step::kBaseMap;
    case 'A':
      // Only the capital clears the screen; a small a reaches the default and is refused.
      con.ClearScreen();
      return Step::kCommandBarFull;
    case 'M':
    case 'm':
      return Step::kMapMenu;
    case 'Q':
    case 'q':
      con.ClearScreen();
      // Relies on EndProgram not returning, since control would otherwise run on into the refusal.
      con.EndProgram();
    default:
      return Refuse(con);
  }
}

}  // namespace quavis
