// INDATA: the event-entry dialogue.
#include "entry/seisin.h"

#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/dospath.h"
#include "common/eventfile.h"
#include "common/palette.h"
#include "entry/ask.h"

namespace quavis {

// Degrees for each whole minute, indexed by the minute. The values are near minute / 60 but not
// equal to it: entry 22 is 0.365, where the division gives 0.3667. Computing them instead would
// change the coordinates written.
const std::array<float, 60> kMinuteTable = {
    0.0f,   0.017f, 0.033f, 0.05f,  0.066f, 0.083f, 0.1f,   0.116f, 0.133f, 0.149f,  //
    0.166f, 0.183f, 0.199f, 0.216f, 0.232f, 0.25f,  0.266f, 0.282f, 0.299f, 0.315f,  //
    0.333f, 0.349f, 0.365f, 0.382f, 0.398f, 0.415f, 0.432f, 0.448f, 0.465f, 0.481f,  //
    0.5f,   0.515f, 0.531f, 0.548f, 0.564f, 0.583f, 0.6f,   0.614f, 0.63f,  0.647f,  //
    0.666f, 0.681f, 0.697f, 0.714f, 0.73f,  0.75f,  0.764f, 0.78f,  0.797f, 0.813f,  //
    0.832f, 0.847f, 0.863f, 0.88f,  0.896f, 0.915f, 0.93f,  0.946f, 0.963f, 0.979f,  //
};

// Degrees for each tenth of a minute, indexed by the digit after the point: 9 tenths are 0.015.
const std::array<float, 10> kTenthTable = {
    0.0f, 0.002f, 0.003f, 0.005f, 0.007f, 0.008f, 0.01f, 0.012f, 0.013f, 0.015f,
};

// Only whole numbers from 0 to 59 match; 22.5, 60 and -1 give nothing. A float holds numbers this
// small exactly, so the comparison with == is reliable.
std::optional<float> LookUpMinutes(float reply) {
  for (size_t m = 0; m < kMinuteTable.size(); ++m) {
    if (reply == static_cast<float>(m)) return kMinuteTable[m];
  }
  return std::nullopt;
}

// The digit is expected as a whole number: 9 gives 0.015, while .9 gives nothing.
std::optional<float> LookUpTenth(float reply) {
  for (size_t d = 0; d < kTenthTable.size(); ++d) {
    if (reply == static_cast<float>(d)) return kTenthTable[d];
  }
  return std::nullopt;
}

// Takes degrees west as a number that is not negative and gives them the minus sign: 118, 22
// minutes (0.365) and 9 tenths (0.015) make -118.38. The sum is done in double and rounded to
// float once, at the end.
float LongitudeFrom(float degrees, float minute_value, float tenth_value) {
  return static_cast<float>(-static_cast<double>(degrees) - static_cast<double>(minute_value) -
                            static_cast<double>(tenth_value));
}

// The parts are added with no change of sign: 34, 11 minutes (0.183) and 0 tenths make 34.183.
float LatitudeFrom(float degrees, float minute_value, float tenth_value) {
  return static_cast<float>(static_cast<double>(degrees) + static_cast<double>(minute_value) +
                            static_cast<double>(tenth_value));
}

namespace {

struct Line {
  int colour;
  std::string_view text;
};

constexpr Line kOpeningScreen[] = {
    {3, "This program was made to produce a data file so that QUAVIS can then plot earth"},
    {3, "quake events within the program. This program is used specifically to change"},
    {3, "coordinates (lat. & long) that use minutes in decimal form. Example 118 22.9"},
    {3, "This will now be changed to 118.37  the number QUAVIS needs to plot the event."},
    {3, ""},
    {3, "Enter new file name WITH FULL DOS PATH,  Example C:\\QUAVIS\\EQDEC95"},
    {3, "The new file will have a dat extension.  Example C:\\QUAVIS\\EQDEC95.DAT"},
    {3, ""},
    {14, "DO NOT TYPE IN THE ( .DAT ) EXTENSION !  The program will do it for you."},
    {14, ""},
    {4, "PRESS ( Q ) TO QUIT PROGRAM AT THIS TIME."},
    {4, ""},
};

constexpr int kMessageColour = kRed;

// The colour is not put back afterwards, so a prompt printed next has it too.
void Say(Console& con, int colour, std::string_view text) {
  con.SetTextColour(colour);
  con.PrintText(text, true);
}

// A failure the user can put right: the message on its own line and a beep.
void Complain(Console& con, const std::string& message) {
  Say(con, kMessageColour, message);
  con.TellError(message);
  con.Beep();
}

// Asks until the reply is in the table; each refusal beeps and repeats the
// step from its line.
float AskTableValue(Console& con, int colour, std::string_view line, std::string_view prompt,
                    std::optional<float> (*look_up)(float)) {
  for (;;) {
    Say(con, colour, line);
    // AskNumber deals with replies that are not numbers; what is refused here is a number the
    // table does not have, such as 75 minutes.
    if (const auto value = look_up(AskNumber(con, prompt))) return *value;
    con.Beep();
  }
}

// Shown while another program holds the file, the event's record waiting
// to be written.
std::function<void()> SayWaiting(Console& con, const std::string& name) {
  // The name is copied into the function, but the console is held by reference and must outlive
  // it.
  return [&con, name] {
    if (con.CursorColumn() > 1) con.PrintText("", true);  // below the reply
    Say(con, kMessageColour, "Waiting for " + name + ": another program is writing to it");
    con.Present();
  };
}

// The opening screen and the file name; nothing when the user quits.
std::optional<EventWriter> OpenEventFile(Console& con) {
  con.ClearScreen();
  for (const Line& line : kOpeningScreen) Say(con, line.colour, line.text);
  // A refused name comes back to this point, so the message appears below the instructions and
  // they are not printed again.
  for (;;) {
    // Read directly and not through AskText, which would refuse a comma and strip the spaces
    // around the reply.
    const std::string reply = con.InputLine();
    if (reply == "Q" || reply == "q") return std::nullopt;
    const std::string name = reply + ".DAT";
    std::string error;
    Failure failure;
    const size_t base = reply.find_last_of("\\/:") + 1;  // 0 when there is no directory
    if (reply.find_first_not_of(' ', base) == std::string::npos) {
      error = "Bad file name";  // nothing but the extension
    } else if (IsForeignDrivePath(reply)) {
      error = "Path not found";
    } else if (auto writer =
                   EventWriter::Open(ResolveDosPath(con.home(), name), &failure,
                                     EventWriter::Sync::kEachRecord, SayWaiting(con, name))) {
      con.ClearScreen();
      if (writer->ends_unreadable()) {
        const std::string first =
            "File ends in unreadable data; new events go after the last readable record";
        const std::string second = "The unreadable part will be kept in " + name + ".bad";
        Say(con, kMessageColour, first);
        Say(con, kMessageColour, second);
        con.TellError(name + ": " + first + "; " + second);
        con.Beep();
      }
      return writer;
    }
    if (error.empty()) error = failure.text;  // the open's
    con.PrintText("", true);
    Complain(con, error + ": " + name);
    con.SetTextColour(kRed);
  }
}

// One event after another until 99 at the day prompt.
void EnterEvents(Console& con, EventWriter& writer) {
  for (;;) {
    Say(con, 3, "Enter date, Example 01 for the 1st. IF DATE IS UNKNOWN TYPE ?");
    Say(con, 4, "TYPE  (99) TO QUIT");
    // Day and time stay text, so "?" and leading zeros go into the record as typed. This prompt is
    // the only way out of the loop: an event once begun is asked for to its end.
    const std::string day = AskText(con, "DAY: ");
    if (day == "99") return;
    Say(con, 2, "Enter time. Use military time, example 1:00 pm is 1300.IF TIME IS UNKNOWN TYPE ?");
    const std::string time = AskText(con, "EQTIME: ");
    Say(con, 3, "Enter magitude, IF MAGITUDE IS UNKNOWN TYPE ?");
    const std::optional<float> magnitude = AskNumberOrUnknown(con, "MAG: ");

    Say(con, 2, "Enter longitude's degees. Example 118");
    // A west longitude copied from an event file or the viewer's status
    // line is negative; it means the same degrees west.
    const float x = std::fabs(AskNumber(con, "X: "));
    const float x1 =
        AskTableValue(con, 3, "Enter longitude's  minutes. Example 22", "X1: ", LookUpMinutes);
    const float x2 =
        AskTableValue(con, 2, "Enter longitude's  minute's decimal point. Example 1   NOT .1",
                      "X2: ", LookUpTenth);
    // x has lost its sign by now, so adding the minutes moves further west, never back toward
    // zero.
    const float longitude = LongitudeFrom(x, x1, x2);

    Say(con, 3, "Enter latitude. Example 34");
    const float y = AskNumber(con, "Y: ");
    const float y1 =
        AskTableValue(con, 2, "Enter latitude minutes. Example 11", "Y1: ", LookUpMinutes);
    const float y2 = AskTableValue(con, 3, "Enter latitude decemal minutes", "Y2: ", LookUpTenth);
    const float latitude = LatitudeFrom(y, y1, y2);

    std::string error;
    // An unknown magnitude is passed on as an empty optional. After a failed write the loop
    // returns to the day prompt, where the event can be entered again.
    if (!writer.Write({day, time, magnitude, longitude, latitude}, &error)) {
      Complain(con, error + ": the event was not saved");
    }
  }
}

// Loops until a program is started or this one ends; any other key beeps and repeats the question.
[[noreturn]] void FinalQuestion(Console& con) {
  con.ClearScreen();
  for (;;) {
    Say(con, 3, "WOULD YOU LIKE TO START THE QUAVIS PROGRAM ?  Y / N");
    const std::string key = con.ReadKeys(1);
    if (key == "Y" || key == "y") {
      std::string error;
      // If RunProgram comes back, the start is taken to have failed: its error is shown and the
      // question asked again.
      con.RunProgram("C:\\QUAVIS\\QUAVIS.EXE", &error);
      Complain(con, error);
    } else if (key == "N" || key == "n") {
      con.ClearScreen();
      con.EndProgram();
    } else {
      con.Beep();
    }
  }
}

}  // namespace

// Quitting at the file name goes straight to the final question. Otherwise the file is closed
// first, explicitly so that an error from closing can be shown, and before FinalQuestion because
// that never returns.
void RunSeisin(Console& con) {
  if (auto writer = OpenEventFile(con)) {
    EnterEvents(con, *writer);
    std::string error;
    if (!writer->Close(&error)) Complain(con, error);
  }
  FinalQuestion(con);
}

}  // namespace quavis
