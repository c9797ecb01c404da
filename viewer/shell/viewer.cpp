// QUAVIS2: the viewer's start, map menu and area prompt, and the loop of steps.
#include <string>

#include "common/console.h"
#include "viewer/shell/base_map.h"
#include "viewer/shell/shell.h"
#include "viewer/shell/views.h"

namespace quavis {

namespace {

// One text of the menu and where it goes. Two entries may share a row if their columns stay apart:
// on row 28 the green text fills columns 2 to 51 and the red one starts at 54.
struct MenuLine {
  int row, column, colour;
  const char* text;
};

// clang-format off
constexpr MenuLine kMenu[] = {
    {1, 1, kYellow, "QUAVIS MENU"},
    {4, 2, kGreen, "(AC) ALL OF CALIFORNIA        (PC) PARKFIELD/COALINGA     (ML) MAMMOTH LAKES"},
    {5, 2, kCyan, "(CN) NORTHERN CALIFORNIA      (EC) EL CENTRO AREA         (IS) SOU CAL ISLANDS"},
    {6, 2, kGreen, "(CE) CENTRAL CALIFORNIA       (NO) NORTHRIDGE AREA        (OO) COUNTY GUIDE MAP"},
    {7, 2, kCyan, "(CS) SOUTHERN CALIFORNIA      (LN) LANDERS AREA           (EQ) TO START SEISIN"},
    {8, 2, kGreen, "(HN) NORTHERN HALF            (LX) LA SECTION                  PROGRAM"},
    {9, 2, kCyan, "(HS) SOUTHERN HALF            (SX) SF SECTION"},
    {12, 2, kYellow, "COUNTIES            COUNTIES           COUNTIES                COUNTIES"},
    {13, 2, kCyan, "(AL) ALAMEDA        (LK) LAKE          (RI) RIVERSIDE          (SO) SONOMA"},
    {14, 2, kGreen, "(AP) ALPINE         (LS) LASSON        (SA) SACRAMENTO         (ST) STANISLAUS"},
    {15, 2, kCyan, "(AM) AMADOR         (LA) LOS ANGELES   (SB) SAN BENITO         (SU) SUTTER"},
    {16, 2, kGreen, "(BU) BUTTE          (MA) MADERA        (SE) SAN BERNARDINO     (TE) TEHAMA"},
    {17, 2, kCyan, "(CA) CALAVERAS      (MR) MARIN         (SD) SAN DIEGO          (TR) TRINITY"},
    {18, 2, kGreen, "(CO) COLUSA         (MP) MARIPOSA      (SF) SAN FRANCISCO      (TL) TULARE"},
    {19, 2, kCyan, "(CC) COSTA CONTRA   (ME) MENDOCINO     (SJ) SAN JOAQUIN        (TU) TUOLUMNE"},
    {20, 2, kGreen, "(DN) DEL NORTE      (MD) MERCED        (SL) SAN LUIS OBISPO    (VE) VENTURA"},
    {21, 2, kCyan, "(ED) EL DORADO      (MO) MODOC         (SM) SAN MATEO          (YO) YOLO"},
    {22, 2, kGreen, "(FR) FRESNO         (MN) MONO          (SR) SANTA BARBARA      (YU) YUBA"},
    {23, 2, kCyan, "(GL) GLENN          (MY) MONTEREY      (SC) SANTA CLARA"},
    {24, 2, kGreen, "(HU) HUMBOLDT       (NA) NAPA          (SZ) SANTA CRUZ"},
    {25, 2, kCyan, "(IM) IMPERIAL       (NE) NEVADA        (SH) SHASTA"},
    {26, 2, kGreen, "(IN) INYO           (OR) ORANGE        (SI) SIERRA"},
    {27, 2, kCyan, "(KE) KERN           (PL) PLACER        (SS) SISKIYOU"},
    {28, 2, kGreen, "(KI) KINGS          (PU) PLUMA         (SN) SOLANO"},
    {28, 54, kRed, "(QQ) TO QUIT QUAVIS PROGRAM"},
};
// clang-format on

}  // namespace

// The top edge at pixel 33 keeps the map clear of the first two text rows, which hold the
// questions and the zoom coordinates.
void SetMapArea(Console& con) { con.SetViewPort(1, 33, 638, 478, kYellow); }

void RunViewer(Console& con, ShellState& state) {
  con.ClearScreen();
  // Row 1 keeps the question; a run of refused replies starts over below it.
  con.WrapPastLastRowTo(2);
  Step step = Step::kMapMenu;
  // The loop has no exit of its own; the run has to end inside a step, as AskArea does on QQ.
  for (;;) {
    switch (step) {
      case Step::kMapMenu:
        step = ShowMapMenu(con, state);
        break;
      case Step::kAskArea:
        step = AskArea(con, state);
        break;
      case Step::kBaseMap:
        step = BaseMapStep(con, state);
        break;
      case Step::kCommandBarFull:
        step = CommandBar(con, state, true);
        break;
      case Step::kCommandBarShort:
        step = CommandBar(con, state, false);
        break;
    }
  }
}

Step ShowMapMenu(Console& con, ShellState& state) {
  // A later zoom tests this flag to decide whether it must go back to the framed map area, so it
  // must not outlast the guide's picture.
  state.guide_view = false;
  con.ClearScreen();
  for (const MenuLine& line : kMenu) {
    con.LocateCursor(line.row, line.column);
    con.SetTextColour(line.colour);
    con.PrintText(line.text, true);
  }
  SetMapArea(con);
  return Step::kAskArea;
}

Step AskArea(Console& con, ShellState& state) {
  for (;;) {
    con.SetTextColour(kGreen);
    con.LocateCursor(1, 45);
    con.PrintText("ENTER LOCATION OF AREA TO VIEW     ", true);
    con.LocateCursor(1, 75);
    state.region_code = con.ReadKeys(2);
    con.EraseToCursor();
    // A reference, so the tests below see the reply just stored. The state holds even a refused
    // reply until the next one is read.
    const std::string& code = state.region_code;

    if (code == "EQ" || code == "eq") {
      std::string error;
      con.RunProgram("C:\\QUAVIS\\SEISIN.EXE", &error);
      // Still here: the entry program could not be started.
      con.LocateCursor(1, 1);
      con.SetTextColour(kRed);
      con.PrintText(error, false);
      con.TellError(error);
      con.Beep();
      continue;
    }
    // The guide has no row in Views(), so it is caught before the lookup. It still passes through
    // the base map step, with guide_view set by then.
    if (code == "OO" || code == "oo") {
      state.command_key.assign(1, 'O');  // assign of a literal trips a false -Wrestrict in g++ 12
      ShowGuideView(con, state);
      return Step::kBaseMap;
    }
    if (const View* view = FindView(code)) {
      // The view's own flag picks the next step: AC goes on to the base map, while ML has its
      // lines drawn already and goes straight to the command bar.
      return ApplyView(con, *view) ? Step::kBaseMap : Step::kCommandBarFull;
    }
    if (code == "QQ" || code == "qq") {
      con.ClearScreen();
      // This branch neither returns nor continues, so leaving the loop here rests on EndProgram.
      con.EndProgram();
    }
    con.Beep();
    con.Pause(1);
    con.Beep();
    // Puts the view port back to the whole map area, so a square chosen just before no longer
    // applies to the next reply. The EQ branch above leaves the view port as it was.
    SetMapArea(con);
  }
}

Step BaseMapStep(Console& con, ShellState& state) {
  DrawBaseMap(con, state);
  return Step::kCommandBarFull;
}

}  // namespace quavis
