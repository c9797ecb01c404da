// Event playback through the real shell, over small homes of event files.
#include "viewer/events/playback.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/eventfile.h"
#include "common/font.h"
#include "common/month_table.h"
#include "tests/child_process.h"
#include "tests/scratch_dir.h"
#include "tests/session.h"

namespace quavis::testing {
namespace {

// Day and time go in as text, so a test can pass "?" or a single digit; an empty magnitude stands
// for an unknown one.
std::string Record(std::string_view day, std::string_view time, std::optional<float> magnitude,
                   float longitude, float latitude) {
  return FormatEventRecord({day, time, magnitude, longitude, latitude});
}

// An installation directory holding just the event files a test gives it.
class EventHome {
 public:
  // Returns the home so that calls chain. Call it after EveryMonthEmpty when both touch the same
  // month, or the empty file replaces the events.
  EventHome& File(std::string_view name, std::string_view bytes) {
    WriteBytes(dir_ / name, bytes);
    return *this;
  }
  // Every month of the table, empty, so that ALL plays without a message.
  EventHome& EveryMonthEmpty() {
    // The table's names carry a path with backslashes, of which only the part after the last one
    // is kept. A name without any backslash stays whole: rfind gives npos, and npos + 1 wraps
    // round to 0.
    for (const Month& m : MonthTable()) File(m.file.substr(m.file.rfind('\\') + 1), "");
    return *this;
  }
  EventHome& Remove(std::string_view name) {
    std::filesystem::remove(dir_ / name);
    return *this;
  }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  ScratchDir dir_;
};

// Row 1 and, when asked, the whole screen each time the viewer showed it,
// for what the command bar writes over before the script ends.
struct Recorder : HeadlessBackend {
  using HeadlessBackend::HeadlessBackend;
  // Row 1 is copied at each display, because the same row is soon reused for the next question or
  // message. Whole screens are copied only when keep_frames is set before the run, as every
  // display would add one.
  void Present(const Frame& frame) override {
    HeadlessBackend::Present(frame);
    rows.emplace_back(frame.Row(1));
    if (keep_frames) frames.emplace_back(frame);
  }
  // Compares the full row, so the expected text has to be padded to the console's width first.
  bool Showed(const std::string& row) const {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  }
  std::vector<std::string> rows;
  bool keep_frames = false;
  std::vector<Snapshot> frames;
};

// The order of the members matters: con is built on backend and host, so both must be declared,
// and so constructed, before it.
struct RecordedSession {
  Recorder backend;
  TestHost host;
  Console con;
  ShellState state;

  RecordedSession(std::string_view keys, const std::filesystem::path& home)
      : backend(keys), host(home), con(backend, host) {}
  RecordedSession& Run() {
    RunToEnd([&] { RunViewer(con, state); });
    return *this;
  }
};

// Fills up with blanks to the width of a console row; a longer text would be cut there.
std::string Padded(std::string text) {
  text.resize(Console::kColumns, ' ');
  return text;
}

// Counts the pixels of one colour in the view port, whose corners both belong to it, hence the <=
// in the loops.
int CountColour(const Console& con, int colour) {
  const ViewPort& vp = con.view_port();
  int n = 0;
  for (int y = vp.y1; y <= vp.y2; ++y) {
    for (int x = vp.x1; x <= vp.x2; ++x) n += con.picture().At(x, y) == colour;
  }
  return n;
}

const std::string kSpeedRow =
    Padded("ENTER 1-5 (SECONDS) 0 FOR KEY CONTROL.(USE ALT. KEY),(F) FOR NONSTOP");
const std::string kMonthQuestion = "WHAT MONTH & YEAR ? EXAMPLE JAN94 OR ALL:";

TEST(Playback, LegendOnRowTwoInClassColoursThenTheSpeedQuestion) {
  // The keys run out at the speed question, which leaves it on the screen to be looked at.
  Session s("ACE");
  s.Run();
  const struct {
    int column;
    const char* text;
    int colour;
  } legend[] = {{1, "1.0-1.9", 7},   {9, "2.0-2.9", 6},   {17, "3.0-3.9", 9},
                {25, "4.0-4.9", 10}, {34, "5.0-5.9", 11}, {43, "6.0-6.9", 13},
                {52, "7.0-7.9", 14}, {61, "8.0-8.9", 15}, {70, "9.0-9.9+", 4}};
  // The expected row starts blank and receives the items one by one, so the check also demands
  // blanks in the gaps between them.
  std::string row2(Console::kColumns, ' ');
  for (const auto& item : legend) {
    // Console columns count from 1 and string positions from 0: the item at column 9 goes to index
    // 8.
    row2.replace(static_cast<size_t>(item.column - 1), std::string_view(item.text).size(),
                 item.text);
    for (int c = 0; item.text[c] != 0; ++c) {
      EXPECT_EQ(s.con.CellColour(2, item.column + c), item.colour) << item.text;
    }
  }
  EXPECT_EQ(s.Row(2), row2);
  EXPECT_EQ(s.Row(1), kSpeedRow);
  EXPECT_EQ(s.con.CellColour(1, 1), 3);
  EXPECT_EQ(s.con.CursorRow(), 1);
  // The question is 68 characters long, so the cursor waits one blank column after it.
  EXPECT_EQ(s.con.CursorColumn(), 70);
}

// One key answers, without Enter. A key that is taken brings the month question at once; any other
// costs one beep and leaves the question and the cursor where they were. Enter is among the
// refused keys, so there is no default speed.
TEST(Playback, SpeedQuestionTakesDigitsUpToFiveAndFOnly) {
  const struct {
    const char* key;
    bool taken;
  } cases[] = {{"0", true},  {"1", true},  {"5", true},  {"F", true},  {"f", true},
               {"6", false}, {"9", false}, {"x", false}, {"E", false}, {"\r", false}};
  for (const auto& c : cases) {
    Session s(std::string("ACE") + c.key);
    s.Run();
    if (c.taken) {
      EXPECT_EQ(s.Text(1, 1, kMonthQuestion.size()), kMonthQuestion) << c.key;
      EXPECT_EQ(s.con.beeps(), 0) << c.key;
    } else {
      EXPECT_EQ(s.Row(1), kSpeedRow) << c.key;
      EXPECT_EQ(s.con.beeps(), 1) << c.key;
      EXPECT_EQ(s.con.CursorColumn(), 70) << c.key;
    }
  }
}

// A code is all capitals or all small letters; mixed case, a blank anywhere or an empty reply is
// refused. DEC91 and FEB96 are well formed but have no file in this home, which holds the table's
// months only.
TEST(Playback, MonthQuestionTakesCodesInOneCaseOnly) {
  EventHome home;
  home.EveryMonthEmpty();
  const struct {
    const char* reply;
    bool taken;
  } cases[] = {{"JAN94", true},  {"jan94", true},   {"ALL", true},     {"all", true},
               {"JAN92", true},  {"jan96", true},   {"Jan94", false},  {"jAN94", false},
               {"All", false},   {" JAN94", false}, {"JAN 94", false}, {"JAN94 ", false},
               {"DEC91", false}, {"FEB96", false},  {"", false}};
  for (const auto& c : cases) {
    Session s(std::string("ACEF") + c.reply + "\r", home.path());
    s.Run();
    // The reply is kept as typed, in its own case, even when it is refused.
    EXPECT_EQ(s.state.event_choice, c.reply);
    EXPECT_EQ(s.con.beeps(), c.taken ? 0 : 1) << c.reply;
    if (c.taken) {
      // An empty month: back at the command bar.
      EXPECT_EQ(s.Text(1, 1, 6), "(C)TY ") << c.reply;
    } else {
      EXPECT_EQ(s.Text(1, 1, kMonthQuestion.size()), kMonthQuestion) << c.reply;
      // A refusal puts the cursor back at column 70, where the next reply begins.
      EXPECT_EQ(s.con.CursorColumn(), 70) << c.reply;
    }
  }
}

TEST(Playback, RefusedMonthIsAskedAgainOverTheOldReply) {
  EventHome home;
  home.EveryMonthEmpty();
  Session s("ACEFJanuary\r", home.path());
  s.Run();
  // The seven letters of the refused reply still stand in columns 70 to 76.
  EXPECT_EQ(s.Text(1, 70, 7), "January") << "the line is not blanked";

  // The second reply is shorter than the first, so letters of January remain on the screen behind
  // it. The choice must be what was typed, jan94, and not what the row shows.
  Session again("ACEFJanuary\rjan94\r", home.path());
  again.Run();
  EXPECT_EQ(again.state.event_choice, "jan94");
  EXPECT_EQ(again.con.beeps(), 1);
}

TEST(Playback, StatusLineOfTheLastEventOverTheTailOfTheOneBefore) {
  EventHome home;
  home.File("EQJAN94.DAT",
            Record("17", "1231", 4.25f, -118.537f, 34.213f) + Record("3", "5", 3, -118.5f, 34));
  // Speed 0: a lone Alt moves on; the wait after the last event ends the script.
  Session s("ACE0JAN94\r{alt}", home.path());
  s.Run();
  // Fields are written over the old ones without blanking the rest. A number brings one blank
  // after it: 3 over 4.25 leaves "3 25", and 34 over 34.213 leaves "34 213". Day and time are text
  // and bring none: 3 over 17 reads 37, and 5 over 1231 reads 5231.
  EXPECT_EQ(s.Row(1), Padded("M  3 25 37 JAN 94  5231  -118.5 7   34 213"));
  const struct {
    int column, colour;
  } colours[] = {{1, 2}, {4, 2}, {9, 14}, {12, 14}, {20, 3}, {26, 2}, {37, 2}};
  for (const auto& c : colours) EXPECT_EQ(s.con.CellColour(1, c.column), c.colour) << c.column;
  EXPECT_EQ(s.con.TextColour(), 2);
  EXPECT_EQ(s.Row(2).substr(0, 7), "1.0-1.9") << "the legend stays";
  // The pixels of row 1 are the glyphs of its cells in their colours.
  int wrong = 0;
  // Mismatches are summed up and checked once, so a wrong font or colour gives one failure instead
  // of one for each pixel.
  for (int column = 1; column <= Console::kColumns; ++column) {
    const unsigned char* glyph = kFont8x16[static_cast<unsigned char>(s.con.CellChar(1, column))];
    for (int gy = 0; gy < Console::kCellHeight; ++gy) {
      for (int gx = 0; gx < Console::kCellWidth; ++gx) {
        // The top bit of a glyph byte is its leftmost pixel, so 0x80 moves right with gx. A clear
        // bit must be black, colour 0, whatever the colour of the cell.
        const int ink = (glyph[gy] & (0x80 >> gx)) ? s.con.CellColour(1, column) : 0;
        wrong += s.Pixel((column - 1) * Console::kCellWidth + gx, gy) != ink;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Playback, UnknownMagnitudeShowsAQuestionMarkAndDrawsClassOne) {
  EventHome home;
  home.File("EQMAY93.DAT", Record("?", "?", std::nullopt, -117.5f, 35.5f));
  // Under key control the wait after the event ends the script, so the status line is still there
  // and the command bar has not replaced it.
  Session s("ACE0MAY93\r", home.path());
  s.Run();
  EXPECT_EQ(s.Row(1), Padded("M  ?    ?  MAY 93  ?     -117.5     35.5"));
  EXPECT_EQ(s.At(-117.5f, 35.5f), 7);
}

TEST(Playback, EachMagnitudeInItsClassColourAtTheEventsPixel) {
  // A class runs up to the next whole number although the legend prints its end as 1.9 or 2.9:
  // 1.95 is still colour 7 and 2.95 still 6. Below 1, negative and unknown magnitudes join the
  // lowest class, and 10.5 joins the highest.
  const struct {
    std::optional<float> magnitude;
    int colour;
  } cases[] = {{0.5f, 7},   {1, 7},    {1.9f, 7},   {1.95f, 7},  {2, 6},           {2.95f, 6},
               {3.5f, 9},   {4, 10},   {4.99f, 10}, {5.99f, 11}, {6, 13},          {7.3f, 14},
               {8.95f, 15}, {9.9f, 4}, {10.5f, 4},  {-1, 7},     {std::nullopt, 7}};
  std::string file;
  // Half a degree apart, so no ring reaches the next event's centre.
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The 17 cases run from longitude -124 to -116 along one parallel, so the index alone gives
    // each event's place and the loop below finds it again.
    file += Record("01", "0000", cases[i].magnitude, -124.0f + 0.5f * static_cast<float>(i), 36);
  }
  EventHome home;
  home.File("EQJUL95.DAT", file);
  Session s("ACEFJUL95\r", home.path());
  s.Run();
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The pixel at the event's own position carries the class colour in this view. The -99 only
    // labels the unknown magnitude in a failure message.
    EXPECT_EQ(s.At(-124.0f + 0.5f * static_cast<float>(i), 36), cases[i].colour)
        << (cases[i].magnitude ? *cases[i].magnitude : -99);
  }
}

// The LN view spans one degree over 637 pixels, so circles are large.
constexpr Point kLanders{-116.5f, 34.5f};

TEST(Playback, ClassCircleRadiiAndTheCentreMark) {
  const struct {
    float magnitude;
    int colour, pixels;  // radius in pixels at 637 per degree
  } cases[] = {{1.5f, 7, 3},   {2.5f, 6, 6},   {3.5f, 9, 13},  {4.5f, 10, 19}, {5.5f, 11, 25},
               {6.5f, 13, 32}, {7.5f, 14, 38}, {8.5f, 15, 45}, {9.5f, 4, 51}};
  for (const auto& c : cases) {
    EventHome home;
    home.File("EQJUN92.DAT", Record("28", "1157", c.magnitude, kLanders.x, kLanders.y));
    Session s("LNEFJUN92\r", home.path());
    s.Run();
    // The centre is asked from the console after the run, when its view is the one the event was
    // drawn in.
    const PixelPoint at = s.con.ToPixel(kLanders);
    EXPECT_EQ(s.Pixel(at.x + c.pixels, at.y), c.colour) << c.magnitude;
    EXPECT_EQ(s.Pixel(at.x, at.y - c.pixels), c.colour) << c.magnitude;
    // Black on either side of the radius shows that the line is one pixel wide and the radius
    // exact, not just near.
    EXPECT_EQ(s.Pixel(at.x + c.pixels - 1, at.y), 0) << c.magnitude;
    EXPECT_EQ(s.Pixel(at.x + c.pixels + 1, at.y), 0) << c.magnitude;
    // The centre mark of 0.001 degrees is a one-pixel ring here.
    EXPECT_EQ(s.Pixel(at.x + 1, at.y), c.colour) << c.magnitude;
    // 0.001 degrees times 637 is 0.637, which comes to a radius of 1, so the mark surrounds the
    // centre pixel and leaves it black.
    EXPECT_EQ(s.Pixel(at.x, at.y), 0) << c.magnitude;
  }
}

TEST(Playback, RingsOfAClassSixEventShowThenLeaveBlackCircles) {
  EventHome home;
  // A red class 9 circle first, so the black trace of the first ring shows.
  home.File("EQJUN92.DAT", Record("28", "1157", 9.2f, kLanders.x, kLanders.y) +
                               Record("28", "1158", 6.4f, kLanders.x, kLanders.y));
  // The rings are black by the end of the run, so their magenta can be seen only in the screens
  // kept along the way.
  RecordedSession s("LNEFJUN92\r", home.path());
  s.backend.keep_frames = true;
  s.Run();
  const PixelPoint at = s.con.ToPixel(kLanders);
  // Degrees times 637, rounded: 0.08 gives 50.96 and so 51, which is also the radius of the class
  // 9 circle. There the black trace cuts into red.
  const int rings[] = {51, 64, 76, 89};  // 0.08, 0.10, 0.12, 0.14 degrees
  for (int r : rings) {
    EXPECT_EQ(s.con.picture().At(at.x + r, at.y), 0) << r;
    EXPECT_EQ(s.con.picture().At(at.x, at.y + r), 0) << r;
    // Black at the end proves little for the three outer rings, since an untouched screen is black
    // too. Finding colour 13 at the same pixel in some kept screen shows that the ring was really
    // drawn.
    const bool shown =
        std::any_of(s.backend.frames.begin(), s.backend.frames.end(),
                    [&](const Snapshot& f) { return f.frame().Pixel(at.x + r, at.y) == 13; });
    EXPECT_TRUE(shown) << "ring of " << r << " pixels shown in magenta during its wait";
  }
  EXPECT_EQ(s.con.picture().At(at.x + 32, at.y), 13) << "the class circle stays";
  // All eight beeps and the seven seconds belong to the 6.4 event; the 9.2 event before it adds
  // neither.
  EXPECT_EQ(s.con.beeps(), 8);
  EXPECT_DOUBLE_EQ(s.backend.clock(), 7) << "seven one-second waits even at speed F";
}

TEST(Playback, BeepsAndWaitsOfEachSpeed) {
  EventHome home;
  home.File("EQJAN94.DAT", Record("17", "1230", 5.1f, -118.537f, 34.213f) +
                               Record("17", "1231", 6.7f, -118.4f, 34.3f) +
                               Record("17", "1232", 7.0f, -118.2f, 34.1f) +
                               Record("17", "1233", 3.2f, -118.6f, 34.4f));
  // At F the waits are 1 for the 5.1 event and 7 each for 6.7 and 7.0, 15 together. A numbered
  // speed adds its seconds after each of the four events: speed 2 gives 15 + 4 * 2 = 23, and speed
  // 5 gives 15 + 4 * 5 = 35.
  const struct {
    const char* speed;
    double seconds;  // 1 for class 5, 7 for each ringing class, then the speed's waits
  } cases[] = {{"F", 15}, {"f", 15}, {"1", 19}, {"2", 23}, {"5", 35}};
  for (const auto& c : cases) {
    Session s(std::string("ACE") + c.speed + "JAN94\r", home.path());
    s.Run();
    // Two beeps for class 5 and eight each for classes 6 and 7; the 3.2 event is silent. The speed
    // changes the waits but not the beeps.
    EXPECT_EQ(s.con.beeps(), 2 + 8 + 8) << c.speed;
    EXPECT_DOUBLE_EQ(s.backend.clock(), c.seconds) << c.speed;
    EXPECT_EQ(s.Text(1, 1, 6), "(C)TY ") << c.speed;
  }
}

TEST(Playback, KeysPressedDuringPlaybackAreCommandsAfterwards) {
  EventHome home;
  home.File("EQJAN94.DAT", Record("17", "1230", 3.2f, -118.537f, 34.213f) +
                               Record("17", "1231", 3.3f, -118.4f, 34.3f));
  // A run without extra keys gives the number of colour 7 pixels to measure against, since the
  // picture may hold some before any county line is drawn.
  Session plain("ACE1JAN94\r", home.path());
  plain.Run();
  const int grey = CountColour(plain.con, 7);

  const struct {
    const char* keys;
    const char* last_command;
    bool county_lines;
  } cases[] = {
      {"ACE1JAN94\rC", "C", true},            // ends the first one-second wait
      {"ACE0JAN94\rC{alt}", "C", true},       // moves on under key control
      {"ACE0JAN94\r{alt}{alt}", "E", false},  // a lone Alt leaves no command
  };
  for (const auto& c : cases) {
    Session s(c.keys, home.path());
    s.Run();
    // No key may be left over: each one is used up, either by a wait or as a command.
    EXPECT_EQ(s.backend.KeysLeft(), 0u) << c.keys;
    // A key that ends a wait is also kept as a command for the command bar. After lone Alts the
    // last command is still the E that started playback.
    EXPECT_EQ(s.state.command_key, c.last_command) << c.keys;
    EXPECT_EQ(CountColour(s.con, 7) > grey + 1000, c.county_lines) << c.keys;
    // The second event's colour shows that the key cut short a wait and not the playback.
    EXPECT_EQ(s.At(-118.4f, 34.3f), 9) << c.keys << ": both events played";
  }
}

TEST(Playback, MissingMonthIsReportedAndPlaybackReturns) {
  EventHome home;
  // MAR92 is in the month table, so the reply is accepted and its missing file is reported once. A
  // month outside the table without a file is refused at the question instead.
  home.EveryMonthEmpty().Remove("EQMAR92.DAT");
  RecordedSession s("ACEFMAR92\r", home.path());
  s.Run();
  // The command bar takes over row 1 before the script ends, so the message is looked for among
  // the recorded rows.
  EXPECT_TRUE(s.backend.Showed(Padded("File not found: EQMAR92.DAT")));
  EXPECT_EQ(s.con.beeps(), 1);
  EXPECT_EQ(s.con.RowText(1).substr(0, 6), "(C)TY ") << "back at the command bar";
}

TEST(Playback, AllSkipsAMissingMonthAndPlaysOn) {
  EventHome home;
  home.EveryMonthEmpty()
      .Remove("EQMAR92.DAT")
      .File("EQFEB92.DAT", Record("11", "0101", 3.1f, -118, 34))
      .File("EQAPR92.DAT", Record("22", "2202", 4.2f, -117, 35));
  // Key control: the script ends in the wait after the April event.
  Session s("ACE0ALL\r{alt}", home.path());
  s.Run();
  // The April status line follows the message about March on the same row. Unlike one event after
  // another, it must leave nothing of the older text behind.
  EXPECT_EQ(s.Row(1), Padded("M  4.2  22 APR 92  2202  -117       35")) << "message fully covered";
  // The one beep is for the missing month, as events of classes 3 and 4 make no sound.
  EXPECT_EQ(s.con.beeps(), 1);
  EXPECT_EQ(s.At(-118, 34), 9);
  EXPECT_EQ(s.At(-117, 35), 10);
}

TEST(Playback, AFifoOrADeviceAsAMonthIsNotAFileAndAllPlaysOn) {
  EventHome home;
  home.EveryMonthEmpty()
      .Remove("EQJAN94.DAT")
      .Remove("EQFEB94.DAT")
      .File("EQMAR94.DAT", Record("11", "0101", 3.1f, -118, 34));
  // Opening a FIFO that has no writer blocks a reader, and /dev/zero never comes to an end.
  // Reading either as a month file would hang, so the session runs in a child process with a time
  // limit.
  ASSERT_EQ(::mkfifo((home.path() / "EQJAN94.DAT").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", home.path() / "EQFEB94.DAT");
  const int status = RunInChild(
      [&] {
        // A failed EXPECT inside the child would not be counted in this process, so the findings
        // are folded into the exit status: 0 when all hold, 1 otherwise.
        RecordedSession s("ACEFALL\r", home.path());
        s.Run();
        // March comes after both refused months, so its event in colour 9 shows that ALL went on
        // past them.
        const PixelPoint march = s.con.ToPixel({-118, 34});
        return s.backend.Showed(Padded("Not a file: EQJAN94.DAT")) &&
                       s.backend.Showed(Padded("Not a file: EQFEB94.DAT")) &&
                       s.con.picture().At(march.x, march.y) == 9
                   ? 0
                   : 1;
      },
      20);
  EXPECT_EQ(status, 0) << (status == kTimedOut ? "hung" : "");
}

TEST(Playback, JanuaryNinetyThreeIsCaptionedWithoutTheSpaceOnlyAlone) {
  EventHome home;
  home.EveryMonthEmpty().File("EQJAN93.DAT", Record("05", "1200", 3, -118, 34));
  // The same file is captioned in two ways: asked for alone it reads JAN93 and a blank, as part of
  // ALL it reads JAN 93. Both fill the six columns from 12.
  const struct {
    const char* reply;
    const char* caption;
  } cases[] = {{"JAN93", "JAN93 "}, {"jan93", "JAN93 "}, {"ALL", "JAN 93"}};
  for (const auto& c : cases) {
    Session s(std::string("ACE0") + c.reply + "\r", home.path());
    s.Run();
    EXPECT_EQ(s.Text(1, 12, 6), c.caption) << c.reply;
    EXPECT_EQ(s.Text(1, 9, 2), "05") << c.reply;
  }
}

TEST(Playback, MonthOutsideTheTablePlaysWhenItsFileIsThere) {
  EventHome home;
  // One name is in capitals and the other in small letters, while the replies come in either case:
  // oct99 finds EQOCT99.DAT and APR10 finds eqapr10.dat.
  home.File("EQOCT99.DAT", Record("16", "0946", 3.8f, -116.271f, 34.594f))
      .File("eqapr10.dat", Record("04", "2240", 3.5f, -115.3f, 32.3f));
  const struct {
    const char* reply;
    const char* caption;  // empty: refused
    float x, y;
  } cases[] = {{"OCT99", "OCT 99", -116.271f, 34.594f},
               {"oct99", "OCT 99", -116.271f, 34.594f},
               {"APR10", "APR 10", -115.3f, 32.3f},
               {"Oct99", "", 0, 0},
               {"OCT98", "", 0, 0},
               {"OCT 99", "", 0, 0},
               {"XYZ99", "", 0, 0}};
  // The refusals differ in kind: Oct99 has a file but mixes cases, OCT98 is well formed without a
  // file, OCT 99 holds a blank, and XYZ99 names no month.
  for (const auto& c : cases) {
    Session s(std::string("ACE0") + c.reply + "\r", home.path());
    s.Run();
    EXPECT_EQ(s.state.event_choice, c.reply);
    if (*c.caption) {
      EXPECT_EQ(s.con.beeps(), 0) << c.reply;
      // Seven columns are compared, one more than the caption, so the blank after it is checked as
      // well.
      EXPECT_EQ(s.Text(1, 12, 7), std::string(c.caption) + " ") << c.reply;
      EXPECT_EQ(s.At(c.x, c.y), 9) << c.reply << ": the event is drawn";
    } else {
      EXPECT_EQ(s.con.beeps(), 1) << c.reply;
      EXPECT_EQ(s.Text(1, 1, kMonthQuestion.size()), kMonthQuestion) << c.reply;
    }
  }
}

TEST(Playback, RecordCutShortEndsItsMonthAfterTheRecordsBeforeIt) {
  EventHome home;
  // The last January record stops after its longitude, without a latitude. The two whole records
  // before it must still be drawn.
  home.EveryMonthEmpty()
      .File("EQJAN94.DAT", Record("17", "1230", 3.2f, -118.537f, 34.213f) +
                               Record("17", "1231", 4.3f, -118.4f, 34.3f) + "17,1232, 3.1 -118.2")
      .File("EQFEB94.DAT", Record("01", "0000", 2.2f, -117, 35));
  const struct {
    const char* reply;
    bool february;
  } cases[] = {{"JAN94", false}, {"ALL", true}};
  for (const auto& c : cases) {
    RecordedSession s(std::string("ACEF") + c.reply + "\r", home.path());
    s.Run();
    EXPECT_TRUE(s.backend.Showed(Padded("Input past end of file: EQJAN94.DAT"))) << c.reply;
    EXPECT_EQ(s.con.beeps(), 1) << c.reply;
    const PixelPoint first = s.con.ToPixel({-118.537f, 34.213f});
    EXPECT_EQ(s.con.picture().At(first.x, first.y), 9) << c.reply;
    const PixelPoint second = s.con.ToPixel({-118.4f, 34.3f});
    EXPECT_EQ(s.con.picture().At(second.x, second.y), 10) << c.reply;
    const PixelPoint feb = s.con.ToPixel({-117, 35});
    // Compares two truth values: the February event has to be there for ALL and has to be absent
    // when January was asked for alone.
    EXPECT_EQ(s.con.picture().At(feb.x, feb.y) == 6, c.february) << c.reply;
  }
}

// A person at the keyboard: keys typed ahead arrive at the waits, the late
// ones one per look while the console draws, and the clock runs on.
class LiveKeyboard : public Backend {
 public:
  LiveKeyboard(std::string_view typed, std::string_view late) {
    for (char c : typed) typed_.push_back({c, false});
    for (char c : late) late_.push_back({c, false});
  }
  void Present(const Frame&) override { ++presents; }
  // Typed keys go first, whatever the timeout. Late keys are given out only to looks with a zero
  // timeout, so they cannot answer a question. With nothing to give, a negative timeout, a wait
  // without limit, ends the run, and any other wait times out at once.
  InputEvent NextKey(double timeout_s) override {
    if (!typed_.empty()) {
      const KeyEvent k = typed_.front();
      typed_.pop_front();
      return InputEvent::Key(k);
    }
    if (timeout_s == 0 && !late_.empty()) {
      const KeyEvent k = late_.front();
      late_.pop_front();
      return InputEvent::Key(k);
    }
    if (timeout_s < 0) return InputEvent::End(0);
    return InputEvent::Timeout();
  }
  // Each look at the clock moves it on by a millisecond, so time passes although no wait takes
  // any.
  double Now() override { return now_ += 0.001; }
  void Tone() override {}
  std::vector<KeyEvent> RemainingKeys() const override { return {}; }
  bool Scripted() const override { return false; }
  long presents = 0;

 private:
  std::deque<KeyEvent> typed_, late_;
  double now_ = 0;
};

TEST(Playback, NonstopShowsProgressAtTheDisplayRateAndGathersKeys) {
  constexpr int kEvents = 20000;
  std::string file;
  for (int i = 0; i < kEvents; ++i) {
    // The events step along one parallel from longitude -124 to about -114, each 0.0005 degrees
    // from the last.
    file += Record("01", "0000", 3.1f, -124 + 0.0005f * static_cast<float>(i), 36);
  }
  EventHome home;
  home.File("EQJUL95.DAT", file);
  // G is a late key, so it can arrive only at a look while the console is busy and not as an
  // answer to one of the questions.
  LiveKeyboard keyboard("ACEFJUL95\r", "G");
  TestHost host(home.path());
  Console con(keyboard, host);
  ShellState state;
  RunToEnd([&] { RunViewer(con, state); });
  EXPECT_EQ(state.command_key, "G") << "the key pressed during playback";
  EXPECT_GT(CountColour(con, 6), 1000) << "the grid";
  // About one display per 1/60 s of the clock, which moves 1 ms per look.
  EXPECT_LT(keyboard.presents, kEvents / 10);
  // The lower bound rules out a playback that shows nothing until its end.
  EXPECT_GT(keyboard.presents, 10);
}

TEST(Playback, KeysTypedDuringPlaybackWaitFifteenAtMostAndTheFirstOverBeeps) {
  std::string file;
  // Magnitude 3.1 makes no sound, so each beep counted below comes from the keys.
  for (int i = 0; i < 500; ++i) file += Record("01", "0000", 3.1f, -120 + 0.01f * i, 36);
  EventHome home;
  home.File("EQJUL95.DAT", file);
  // 300 keys typed at once while the events play.
  LiveKeyboard typist("ACEFJUL95\r", std::string(300, 'x'));
  TestHost host(home.path());
  Console con(typist, host);
  ShellState state;
  RunToEnd([&] { RunViewer(con, state); });
  // One beep for the keys dropped, then two for each of the 15 kept, which
  // the command bar refuses one after another.
  EXPECT_EQ(con.beeps(), 1 + 15 * 2);
  // A key the command bar refuses is still recorded as the last command key.
  EXPECT_EQ(state.command_key, "x");
}

}  // namespace
}  // namespace quavis::testing
