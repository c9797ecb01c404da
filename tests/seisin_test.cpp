#include "entry/seisin.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>

#include "backends/headless.h"
#include "common/console.h"
#include "tests/scratch_dir.h"
#include "tests/test_host.h"

namespace quavis {
namespace {

using testing::ReadBytes;
using testing::ScratchDir;
using testing::TestHost;
using testing::WriteBytes;

// Replies in key-script notation, each ended by Enter.
std::string Replies(std::initializer_list<std::string_view> replies) {
  std::string keys;
  for (std::string_view r : replies) keys.append(r).append("\r");
  return keys;
}

// The file name, then the worked example's event.
const std::string kFile = R"(C:\\QUAVIS\\EQTEST)";
const std::string kWorkedExample =
    Replies({"01", "1300", "3.5", "118", "22", "9", "34", "11", "0"});
const std::string kWorkedRecord = "01,1300, 3.5 -118.38  34.183 \r\n";

struct Seisin {
  ScratchDir home;
  HeadlessBackend backend;
  TestHost host{home.path()};
  Console con;
  bool ended = false;
  std::string replaced_by;

  explicit Seisin(std::string_view keys) : backend(keys), con(backend, host) {}

  // Runs until the program ends, hands over, or the script is used up.
  Seisin& Run() {
    const ProgramOutcome end = RunToEnd([&] { RunSeisin(con); });
    ended = end.kind == ProgramOutcome::Kind::kEnded;
    replaced_by = end.next;
    return *this;
  }

  std::string Row(int row) const {
    std::string text = con.RowText(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // The row the cursor is on, and the rows above it.
  std::string Back(int rows_up) const { return Row(con.CursorRow() - rows_up); }
  std::string File() const { return ReadBytes(home / "EQTEST.DAT"); }
};

TEST(SeisinTest, OpeningScreenInItsColours) {
  Seisin s("");
  s.Run();
  const struct {
    int row, colour;
    const char* text;
  } lines[] = {
      {1, 3, "This program was made to produce a data file so that QUAVIS can then plot earth"},
      {4, 3, "This will now be changed to 118.37  the number QUAVIS needs to plot the event."},
      {6, 3, "Enter new file name WITH FULL DOS PATH,  Example C:\\QUAVIS\\EQDEC95"},
      {7, 3, "The new file will have a dat extension.  Example C:\\QUAVIS\\EQDEC95.DAT"},
      {9, 14, "DO NOT TYPE IN THE ( .DAT ) EXTENSION !  The program will do it for you."},
      {11, 4, "PRESS ( Q ) TO QUIT PROGRAM AT THIS TIME."},
  };
  for (const auto& line : lines) {
    EXPECT_EQ(s.Row(line.row), line.text);
    EXPECT_EQ(s.con.CellColour(line.row, 1), line.colour) << line.row;
  }
  EXPECT_EQ(s.Row(5), "");
  EXPECT_EQ(s.Row(12), "");
  EXPECT_EQ(s.con.CursorRow(), 13);  // the file name is typed below, in red
  EXPECT_EQ(s.con.TextColour(), 4);
}

TEST(SeisinTest, WorkedExampleIsConvertedAndWrittenAtOnce) {
  // The script ends at the next day prompt: the record is already on disk.
  Seisin s(Replies({kFile}) + kWorkedExample);
  s.Run();
  EXPECT_EQ(s.File(), kWorkedRecord);
  EXPECT_EQ(s.Row(1), "Enter date, Example 01 for the 1st. IF DATE IS UNKNOWN TYPE ?");
  EXPECT_EQ(s.Row(2), "TYPE  (99) TO QUIT");
  EXPECT_EQ(s.Row(3), "DAY: 01");
  EXPECT_EQ(s.con.CellColour(3, 6), 4);
  EXPECT_EQ(s.Row(5), "EQTIME: 1300");
  EXPECT_EQ(s.con.CellColour(5, 9), 2);
  EXPECT_EQ(s.Row(7), "MAG: 3.5");
  EXPECT_EQ(s.Row(9), "X: 118");
  EXPECT_EQ(s.Row(10), "Enter longitude's  minutes. Example 22");
  EXPECT_EQ(s.Row(14), "Enter latitude. Example 34");
  EXPECT_EQ(s.Row(19), "Y2: 0");
  // The next event is asked below without clearing the screen.
  EXPECT_EQ(s.Row(20), "Enter date, Example 01 for the 1st. IF DATE IS UNKNOWN TYPE ?");
  EXPECT_EQ(s.Back(0), "DAY:");
  EXPECT_EQ(s.con.beeps(), 0);
}

TEST(SeisinTest, ANegativeLongitudeDegreeIsTheSameWestLongitude) {
  Seisin s(Replies({kFile}) + Replies({"01", "1300", "3.5", "-118", "22", "9", "34", "11", "0"}));
  s.Run();
  EXPECT_EQ(s.File(), kWorkedRecord);
  EXPECT_EQ(s.Row(9), "X: -118");
  EXPECT_EQ(s.con.beeps(), 0);
}

TEST(SeisinTest, ConvertsByTheFixedTables) {
  EXPECT_EQ(LongitudeFrom(118, *LookUpMinutes(22), *LookUpTenth(9)), -118.38f);
  EXPECT_EQ(LatitudeFrom(34, *LookUpMinutes(11), *LookUpTenth(0)), 34.183f);
  EXPECT_EQ(*LookUpMinutes(9), 0.149f);  // not 9/60
  EXPECT_EQ(*LookUpMinutes(59), 0.979f);
  EXPECT_EQ(*LookUpTenth(5), 0.008f);
  EXPECT_EQ(LatitudeFrom(34, *LookUpMinutes(0), *LookUpTenth(0)), 34.0f);
  EXPECT_EQ(LongitudeFrom(-118, 0.5f, 0), 117.5f);  // a negative degree gives east
  for (float refused : {60.0f, -1.0f, 22.5f, 0.1f}) EXPECT_FALSE(LookUpMinutes(refused));
  for (float refused : {10.0f, 0.1f, -1.0f}) EXPECT_FALSE(LookUpTenth(refused));
}

TEST(SeisinTest, MinutesAndTenthOutsideTheirTablesBeepAndAskAgain) {
  Seisin s(Replies({kFile, "01", "1300", "3.5", "118", "60", "22.5", "-1", "22.0", "0.1", "10", "9",
                    "34", "11", "0"}));
  s.Run();
  EXPECT_EQ(s.con.beeps(), 5);
  EXPECT_EQ(s.File(), kWorkedRecord);

  // A refused step starts again from its line.
  Seisin t(Replies({kFile, "01", "1300", "3.5", "118", "60"}));
  t.Run();
  EXPECT_EQ(t.con.beeps(), 1);
  EXPECT_EQ(t.Back(2), "X1: 60");
  EXPECT_EQ(t.Back(1), "Enter longitude's  minutes. Example 22");
  EXPECT_EQ(t.Back(0), "X1:");
  EXPECT_EQ(t.con.CellColour(t.con.CursorRow() - 1, 1), 3);
}

TEST(SeisinTest, RepliesThatDoNotFitAreRedoneFromStart) {
  const struct {
    std::initializer_list<std::string_view> replies;
    const char* shown;  // the refused reply's row
    const char* prompt;
  } cases[] = {
      {{"1,2"}, "DAY: 1,2", "DAY:"},
      {{"01", "13,00"}, "EQTIME: 13,00", "EQTIME:"},
      // A double quote would swallow the records after this one.
      {{"\"05"}, "DAY: \"05", "DAY:"},
      {{"01", "12\"00"}, "EQTIME: 12\"00", "EQTIME:"},
      {{"01", "1300", "abc"}, "MAG: abc", "MAG:"},
      {{"01", "1300", "3.5", "1 2"}, "X: 1 2", "X:"},
      {{"01", "1300", "3.5", "118", "22,5"}, "X1: 22,5", "X1:"},
  };
  for (const auto& c : cases) {
    std::string keys = Replies({kFile});
    for (std::string_view r : c.replies) keys.append(r).append("\r");
    Seisin s(keys);
    s.Run();
    EXPECT_EQ(s.Back(2), c.shown);
    EXPECT_EQ(s.Back(1), "Redo from start");
    EXPECT_EQ(s.Back(0), c.prompt);
    EXPECT_EQ(s.con.beeps(), 0);
  }
}

TEST(SeisinTest, UnknownDayTimeAndMagnitudeAreWrittenAsQuestionMarks) {
  Seisin s(Replies({kFile, "?", "?", "?", "118", "22", "9", "34", "0", "0"}));
  s.Run();
  EXPECT_EQ(s.File(), "?,?, ? -118.38  34 \r\n");
}

TEST(SeisinTest, NinetyNineEndsOnlyAtTheDayPrompt) {
  // 99 as a magnitude is a magnitude; 99 as the day drops the event begun.
  Seisin s(Replies({kFile, "01", "1300", "99", "118", "22", "9", "34", "11", "0", "99"}) + "n");
  s.Run();
  EXPECT_TRUE(s.ended);
  EXPECT_EQ(s.File(), "01,1300, 99 -118.38  34.183 \r\n");
  EXPECT_EQ(s.Row(1), "");  // N clears the screen before ending

  Seisin t(Replies({kFile, "99"}));
  t.Run();
  EXPECT_TRUE(std::filesystem::exists(t.home / "EQTEST.DAT"));
  EXPECT_EQ(t.File(), "");
  EXPECT_EQ(t.Row(1), "WOULD YOU LIKE TO START THE QUAVIS PROGRAM ?  Y / N");
  EXPECT_EQ(t.con.CellColour(1, 1), 3);
}

TEST(SeisinTest, QuittingAtTheFileNameCreatesNoFile) {
  for (const char* quit : {"q", "Q"}) {
    Seisin s(Replies({quit}) + "x7n");
    s.Run();
    EXPECT_TRUE(s.ended);
    EXPECT_TRUE(std::filesystem::is_empty(s.home.path())) << quit;
    EXPECT_EQ(s.con.beeps(), 2);  // x and 7
  }
  // Other keys beep and ask again on the next line.
  Seisin s(Replies({"q"}) + "x");
  s.Run();
  EXPECT_EQ(s.Row(1), "WOULD YOU LIKE TO START THE QUAVIS PROGRAM ?  Y / N");
  EXPECT_EQ(s.Row(2), "WOULD YOU LIKE TO START THE QUAVIS PROGRAM ?  Y / N");
  EXPECT_EQ(s.Row(3), "");
}

TEST(SeisinTest, YesStartsTheViewer) {
  Seisin s(Replies({"q"}) + "Y");
  s.Run();
  EXPECT_EQ(std::filesystem::path(s.replaced_by).filename(), "quavis");
}

TEST(SeisinTest, NewRecordsFollowTheOldOnes) {
  Seisin s(Replies({kFile}) + kWorkedExample + Replies({"99"}) + "n");
  const std::string old = "28,1157, 7.3 -116.437  34.2 \r\n";
  WriteBytes(s.home / "EQTEST.DAT", old);
  s.Run();
  EXPECT_EQ(s.File(), old + kWorkedRecord);
}

TEST(SeisinTest, UnreadableEndOfTheFileIsSaidAndKeptAside) {
  const std::string old = kWorkedRecord + "\x1a" + "02,1400, 2 -117  33 \r\n";
  Seisin opened(Replies({kFile}));
  WriteBytes(opened.home / "EQTEST.DAT", old);
  opened.Run();
  EXPECT_EQ(opened.Row(1),
            "File ends in unreadable data; new events go after the last readable record");
  EXPECT_EQ(opened.Row(2), R"(The unreadable part will be kept in C:\QUAVIS\EQTEST.DAT.bad)");
  EXPECT_EQ(opened.con.beeps(), 1);
  EXPECT_EQ(opened.File(), old) << "nothing changes before an event is written";

  Seisin s(Replies({kFile}) + kWorkedExample + kWorkedExample);
  WriteBytes(s.home / "EQTEST.DAT", old);
  s.Run();
  EXPECT_EQ(s.con.beeps(), 1) << "said once";
  EXPECT_EQ(s.File(), kWorkedRecord + kWorkedRecord + kWorkedRecord);
  EXPECT_EQ(ReadBytes(s.home / "EQTEST.DAT.bad"), old.substr(kWorkedRecord.size()));
}

TEST(SeisinTest, AFileThatCannotBeOpenedIsAskedForAgain) {
  Seisin s(Replies({R"(C:\\QUAVIS\\NODIR\\EQTEST)", kFile}) + kWorkedExample);
  s.Run();
  EXPECT_EQ(s.con.beeps(), 1);
  EXPECT_EQ(s.File(), kWorkedRecord);

  Seisin t(Replies({R"(C:\\QUAVIS\\NODIR\\EQTEST)"}));
  t.Run();
  EXPECT_EQ(t.Back(1), "Path not found: C:\\QUAVIS\\NODIR\\EQTEST.DAT");
  EXPECT_EQ(t.Back(2), "C:\\QUAVIS\\NODIR\\EQTEST");
  EXPECT_EQ(t.Back(0), "");
}

// Only C:\QUAVIS\ stands for a place here: another drive path would
// otherwise become a file of that literal name in the current directory.
TEST(SeisinTest, ADrivePathOutsideTheInstallationIsNotFoundAndAskedAgain) {
  const struct {
    const char* keys;  // key-script notation
    const char* name;  // as typed
  } cases[] = {
      {R"(C:\\TEMP\\EQX)", R"(C:\TEMP\EQX)"},
      {R"(D:\\QUAVIS\\EQX)", R"(D:\QUAVIS\EQX)"},
      {"c:/temp/eqx", "c:/temp/eqx"},
      {"C:EQX", "C:EQX"},
      {R"(C:\\QUAVISX\\EQX)", R"(C:\QUAVISX\EQX)"},
  };
  for (const auto& c : cases) {
    Seisin s(Replies({c.keys}));
    s.Run();
    const std::string name = std::string(c.name) + ".DAT";
    EXPECT_EQ(s.Back(1), "Path not found: " + name);
    EXPECT_EQ(s.con.CellColour(s.con.CursorRow() - 1, 1), 4) << name;
    EXPECT_EQ(s.Back(0), "") << name << ": the question again";
    EXPECT_EQ(s.con.beeps(), 1) << name;
    EXPECT_TRUE(std::filesystem::is_empty(s.home.path())) << name;
    EXPECT_FALSE(std::filesystem::exists(name)) << name;
  }
  Seisin s(Replies({R"(C:\\TEMP\\EQTEST)", kFile}) + kWorkedExample);
  s.Run();
  EXPECT_EQ(s.File(), kWorkedRecord);
}

TEST(SeisinTest, BackspaceEditsALongNameBackOntoTheRowAbove) {
  // 85 characters wrap onto row 14; seven Backspaces leave 78 on row 13.
  const std::string name = R"(C:\QUAVIS\)" + std::string(75, 'A');
  std::string keys = R"(C:\\QUAVIS\\)" + std::string(75, 'A');
  for (int i = 0; i < 7; ++i) keys += R"(\b)";
  Seisin s(keys + "X");
  s.Run();
  EXPECT_EQ(s.Row(13), name.substr(0, 78) + "X");
  EXPECT_EQ(s.Row(14), "");
  EXPECT_EQ(s.con.CursorRow(), 13);
  EXPECT_EQ(s.con.CursorColumn(), 80);
}

TEST(SeisinTest, ANameOfNothingButTheExtensionIsRefused) {
  const struct {
    const char* keys;  // key-script notation
    const char* message;
  } cases[] = {
      {"", "Bad file name: .DAT"},
      {"   ", "Bad file name:    .DAT"},
      {R"(C:\\QUAVIS\\)", "Bad file name: C:\\QUAVIS\\.DAT"},
  };
  for (const auto& c : cases) {
    Seisin s(Replies({c.keys}));
    s.Run();
    EXPECT_EQ(s.Back(1), c.message);
    EXPECT_EQ(s.con.beeps(), 1) << c.message;
    EXPECT_TRUE(std::filesystem::is_empty(s.home.path())) << c.message;
    EXPECT_FALSE(std::filesystem::exists(".DAT")) << c.message;
    EXPECT_FALSE(std::filesystem::exists("   .DAT")) << c.message;
  }
}

// Reads what the program shows until text has appeared `count` times.
bool WaitForOutput(int fd, std::string& seen, std::string_view text, int count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    int found = 0;
    for (size_t at = seen.find(text); at != std::string::npos; at = seen.find(text, at + 1)) {
      ++found;
    }
    if (found >= count) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    struct pollfd pfd = {fd, POLLIN, 0};
    if (::poll(&pfd, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    seen.append(buf, static_cast<size_t>(n));
  }
}

// Starts seisin on a new 80x30 pseudo-terminal; returns its pid (or -1) and
// the terminal's master side.
pid_t SpawnSeisinOnATerminal(const ScratchDir& home, int* master) {
  struct winsize ws = {30, 80, 0, 0};
  const pid_t pid = ::forkpty(master, nullptr, nullptr, &ws);
  if (pid == 0) {
    const std::string seisin = QUAVIS_BINARY_DIR "/seisin";
    ::execl(seisin.c_str(), "seisin", "--home", home.path().c_str(), nullptr);
    ::_exit(127);
  }
  return pid;
}

TEST(SeisinTest, RecordSurvivesKillRightAfterItWasEntered) {
  ScratchDir home;
  int master = -1;
  const pid_t pid = SpawnSeisinOnATerminal(home, &master);
  ASSERT_GE(pid, 0);
  std::string seen;
  const std::string keys = "C:\\QUAVIS\\EQTEST\r01\r1300\r3.5\r118\r22\r9\r34\r11\r0\r";
  const bool asked = WaitForOutput(master, seen, "PRESS", 1);
  if (asked) {
    EXPECT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The second day prompt: the record has been handed over.
  const bool next = asked && WaitForOutput(master, seen, "DAY:", 2);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  ASSERT_TRUE(asked && next) << seen;
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadBytes(home / "EQTEST.DAT"), kWorkedRecord);
}

// Ctrl-C in the terminal reaches the program as a key (raw mode); the
// terminal backend reports it as the end of input and the program ends as an
// interrupt would, with the terminal restored.
TEST(SeisinTest, CtrlCInTheTerminalEndsWithStatus130) {
  ScratchDir home;
  int master = -1;
  const pid_t pid = SpawnSeisinOnATerminal(home, &master);
  ASSERT_GE(pid, 0);
  std::string seen;
  const bool asked = WaitForOutput(master, seen, "PRESS", 1);
  if (asked) {
    EXPECT_EQ(::write(master, "\x03", 1), 1);
  }
  // The alternate screen is left on the way out.
  const bool restored = asked && WaitForOutput(master, seen, "\x1b[?1049l", 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  ASSERT_TRUE(asked && restored) << seen;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
}

// Keys without a character reach the program from the terminal as such
// keys: an arrow at the file name is not typed, and an arrow or a function
// key at the last question is refused with a beep, as a lone Esc is.
TEST(SeisinTest, CursorAndFunctionKeysInTheTerminalAreKeysWithoutACharacter) {
  ScratchDir home;
  int master = -1;
  const pid_t pid = SpawnSeisinOnATerminal(home, &master);
  ASSERT_GE(pid, 0);
  std::string seen;
  auto type = [&](std::string_view keys) {
    EXPECT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  };
  bool ok = WaitForOutput(master, seen, "PRESS", 1);
  if (ok) type("\x1b[DQ\r");  // a typed "[D" would make "Q" a file name
  ok = ok && WaitForOutput(master, seen, "WOULD YOU LIKE", 1);
  if (ok) type("\x1b[A");
  ok = ok && WaitForOutput(master, seen, "\a", 1);
  if (ok) type("\x1bOQ");  // F2
  ok = ok && WaitForOutput(master, seen, "\a", 2);
  if (ok) type("\x1b");
  ok = ok && WaitForOutput(master, seen, "\a", 3);
  if (ok) type("N");
  ok = ok && WaitForOutput(master, seen, "\x1b[?1049l", 1);
  if (!ok) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  ASSERT_TRUE(ok) << seen;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), '\a'), 3);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "no file was made";
}

}  // namespace
}  // namespace quavis
