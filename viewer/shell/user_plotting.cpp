// The command bar's user plotting: points, lines, zoom and squares.
#include "viewer/shell/user_plotting.h"

#include <cmath>
#include <string>
#include <string_view>

#include "common/console.h"
#include "viewer/shell/shell.h"
#include "viewer/shell/views.h"

namespace quavis {

namespace {

// One question of row 1: its example at `column`, then the prompt at
// column 1.
float Ask(Console& con, int colour, int column, std::string_view example, std::string_view prompt) {
  con.SetTextColour(colour);
  con.LocateCursor(1, column);
  con.PrintText(example, true);
  con.LocateCursor(1, 1);
  return con.InputNumber(prompt);
}

// The questions take west longitudes as positive numbers, while the status
// line and the event files show them negative; California has no east
// longitudes, so a value copied from the screen means the same place.
float AskLongitude(Console& con, int column, std::string_view example, std::string_view prompt) {
  return std::fabs(Ask(con, 3, column, example, prompt));
}

// A reply the drawing cannot take: beep and blank row 1, so that the
// question asked again shows nothing of the refused reply.
void RefuseReply(Console& con) {
  con.Beep();
  con.LocateCursor(1, 1);
  con.PrintText(std::string(Console::kColumns, ' '), false);
}

struct SquareReply {
  const char* reply;
  Square square;
};

// Squares 1 to 4 split the map area two by two, 5 to 10 three across and
// two down; neighbours share their frame's pixel column or row.
constexpr SquareReply kSquares[] = {
    {"1", {1, 33, 320, 254}},     {"2", {322, 33, 638, 254}}, {"3", {1, 256, 320, 478}},
    {"4", {322, 256, 638, 478}},  {"5", {1, 33, 213, 254}},   {"6", {215, 33, 426, 254}},
    {"7", {428, 33, 638, 254}},   {"8", {1, 256, 213, 478}},  {"9", {215, 256, 426, 478}},
    {"10", {428, 256, 638, 478}},
};

}  // namespace

bool FindSquare(const std::string& reply, Square* square) {
  for (const SquareReply& s : kSquares) {
    if (reply == s.reply) {
      *square = s.square;
      return true;
    }
  }
  return false;
}

Step PlotTarget(Console& con, ShellState&) {
  con.EraseToCursor();
  const float lon = AskLongitude(con, 36, "EXAMPLE 118.225", "WHAT IS THE LONGITUDE");
  const float lat = Ask(con, 2, 36, "EXAMPLE 34.125 ", "WHAT IS THE LATITUDE");
  const Point p{-lon, lat};
  float size;
  for (;;) {
    con.LocateCursor(1, 1);
    con.SetTextColour(kCyan);
    size = con.InputNumber("NORMAL CIRCLE SIZE IS .05 WHAT SIZE OF A CIRCLE");
    // A negative size or a pixel radius past 32767 draws nothing: ask again.
    if (con.DrawCircle(p, size, kWhite) == Console::CircleResult::kDrawn) break;
    RefuseReply(con);
  }
  con.FloodFill(p, kWhite);
  con.DrawCircle(p, size / 5, kBlack);
  con.FloodFill(p, kBlack);
  return Step::kCommandBarFull;
}

Step PlotUserLine(Console& con, ShellState&) {
  con.EraseToCursor();
  const float lon1 = AskLongitude(con, 40, "EXAMPLE 118.225", "WHAT IS POINT ONE LONGITUDE");
  const float lat1 = Ask(con, 2, 40, "EXAMPLE 34.555 ", "WHAT IS POINT ONE LATITUDE");
  con.PlotPoint({-lon1, lat1}, kWhite);
  const float lon2 = AskLongitude(con, 40, "EXAMPLE 119.555", "WHAT IS POINT TWO LONGITUDE");
  const float lat2 = Ask(con, 2, 40, "EXAMPLE 35.555 ", "WHAT IS POINT TWO LATITUDE");
  con.DrawLine({-lon1, lat1}, {-lon2, lat2}, kWhite);
  return Step::kCommandBarFull;
}

Step ZoomIn(Console& con, ShellState& state) {
  con.EraseToCursor();
  con.LocateCursor(2, 1);
  con.PrintText(std::string(77, ' '), true);
  const float lon1 = AskLongitude(con, 40, "EXAMPLE 123.252", "WHAT IS POINT ONE LONGITUDE");
  const float lat1 = Ask(con, 2, 40, "EXAMPLE 41.555 ", "WHAT IS POINT ONE LATITUDE");
  const Point one{-lon1, lat1};
  con.PlotPoint(one, kWhite);
  float lon2, lat2;
  for (;;) {
    lon2 = AskLongitude(con, 40, "EXAMPLE 118.449", "WHAT IS POINT TWO LONGITUDE");
    lat2 = Ask(con, 2, 40, "EXAMPLE 35.444 ", "WHAT IS POINT TWO LATITUDE");
    // A window needs two longitudes and two latitudes; point two is asked
    // again before anything of it is drawn.
    if (-lon2 != one.x && lat2 != one.y) break;
    RefuseReply(con);
  }
  const Point two{-lon2, lat2};
  con.PlotPoint(two, kWhite);
  con.DrawBox(one, two, kWhite);
  con.Pause(2);

  con.SetWorldWindow(one.x, one.y, two.x, two.y);
  if (state.guide_view) {
    // The zoomed map goes into the framed map area, clear of text rows 1 and 2.
    con.ClearViewPort();
    SetMapArea(con);
    state.guide_view = false;
  }
  con.ClearViewPort();
  DrawClosingLines(con);
  state.region_code = "qq";

  con.SetTextColour(kYellow);
  con.LocateCursor(1, 40);
  con.PrintText(std::string(30, ' '), true);
  con.LocateCursor(2, 1);
  con.PrintNumber(lon1);
  con.LocateCursor(2, 10);
  con.PrintNumber(lat1);
  con.LocateCursor(2, 62);
  con.PrintNumber(lon2);
  con.LocateCursor(2, 72);
  con.PrintNumber(lat2);
  con.LocateCursor(2, 29);
  con.PrintText("  ZOOM-IN CORDINATES    ", true);
  return Step::kBaseMap;
}

Step ChooseSquare(Console& con, ShellState& state) {
  for (;;) {
    con.EraseToCursor();
    con.SetTextColour(kGreen);
    con.LocateCursor(1, 45);
    con.PrintText("ENTER SQUARE NUMBER (1-10)    ", true);
    con.LocateCursor(1, 75);
    Square s;
    if (FindSquare(con.InputLine(), &s)) {
      con.SetViewPort(s.x1, s.y1, s.x2, s.y2);
      con.ClearViewPort();
      con.SetViewPort(s.x1, s.y1, s.x2, s.y2, kYellow);
      state.guide_view = false;
      return Step::kAskArea;
    }
    con.Beep();
  }
}

}  // namespace quavis
