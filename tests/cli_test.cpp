// The viewer's command line, run as a separate process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "tests/png_decode.h"
#include "tests/run_command.h"
#include "tests/session.h"

namespace quavis::testing {
namespace {

namespace fs = std::filesystem;

struct Cli : ::testing::Test {
  ScratchDir dir;
  const fs::path& scratch = dir.path();
  std::string quavis = (BinaryDir() / "quavis").string();
  CommandResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), quavis);
    return RunCommand(args, scratch.string());
  }
};

TEST_F(Cli, BadCommandLinesGetOneLineAndStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--home"}, "--home needs a value"},
      {{"--home", "/no/such/dir"}, "not a directory"},
      {{"--headless", "--keys", "\\q"}, "bad escape \\q"},
      {{"--headless", "--png", "/no/such/dir/x.png"}, "cannot write /no/such/dir/x.png"},
      {{"--scale", "0"}, "--scale 0"},
      {{"--keys-file", "/no/such/file"}, "--keys-file /no/such/file"},
      {{"--keys-file", scratch.string()}, "it is a directory"},
  };
  for (const Case& c : cases) {
    const CommandResult r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST_F(Cli, HomeFromTheEnvironmentMustBeADirectory) {
  ::setenv("QUAVIS_HOME", "/no/such/dir", 1);
  const CommandResult r = Run({"--headless"});
  ::unsetenv("QUAVIS_HOME");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("QUAVIS_HOME /no/such/dir: not a directory"), std::string::npos) << r.err;
}

TEST_F(Cli, WithoutADisplayTheWindowIsRefusedWithAHint) {
  // Keep what the environment had, so the tests after this one see it.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  // Without a runtime directory the Wayland library would complain first.
  for (const char* name :
       {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"}) {
    const char* v = std::getenv(name);
    saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    ::unsetenv(name);
  }
  // A home of its own: the first run on the shared data folder says it made it.
  const CommandResult r = Run({"--home", QUAVIS_SOURCE_DIR "/data", "--keys", "QQ"});
  for (const auto& [name, value] : saved) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
  }
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("quavis: cannot open a window", 0), 0u) << r.err << ": ours only";
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

TEST_F(Cli, HelpAndVersion) {
  const CommandResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  const CommandResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("quavis ", 0), 0u);
}

TEST_F(Cli, HeadlessWritesTheMenuAsPngAndText) {
  const std::string png = (scratch / "m.png").string(), txt = (scratch / "m.txt").string();
  const CommandResult r = Run({"--headless", "--png", png, "--text", txt});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = ReadBytes(txt);
  ASSERT_EQ(text.size(), 30u * 81);
  EXPECT_EQ(text.substr(0, 11), "QUAVIS MENU");
  EXPECT_EQ(text.substr(27 * 81 + 53, 27), "(QQ) TO QUIT QUAVIS PROGRAM");
  const DecodedPng image = DecodePng(png);
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  // Indexed, 8 bits: the colour numbers are the palette indices.
  EXPECT_EQ(image.bit_depth, 8);
  EXPECT_EQ(image.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(image.palette, std::vector<uint32_t>(kPalette.begin(), kPalette.end()));
  Session menu("");
  menu.Run();
  const uint8_t* expected = menu.con.picture().data();
  EXPECT_EQ(image.pixels, std::vector<uint8_t>(expected, expected + 640 * 480));
}

TEST_F(Cli, PngOfAMapDecodesToTheScreenAndReplacesALongerFile) {
  const std::string keys = "ACEFJAN94\\r";
  const fs::path png = scratch / "map.png";
  // An older, longer file of that name must not leave its tail behind.
  const std::string old_file(400000, 'x');
  WriteBytes(png, old_file);
  const CommandResult r = Run({"--headless", "--home", (SourceDir() / "data").string(), "--keys",
                               keys, "--png", png.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string bytes = ReadBytes(png);
  ASSERT_LT(bytes.size(), 100000u);
  EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "IEND");
  const DecodedPng image = DecodePng(png.string());
  ASSERT_TRUE(image.ok) << image.error;
  Session map(keys);
  map.Run();
  const uint8_t* expected = map.con.picture().data();
  ASSERT_EQ(image.pixels.size(), 640u * 480);
  EXPECT_EQ(image.pixels, std::vector<uint8_t>(expected, expected + 640 * 480));
  // The map really is in the picture: events in several colours.
  EXPECT_GT(std::set<uint8_t>(image.pixels.begin(), image.pixels.end()).size(), 6u);
}

TEST_F(Cli, TextDumpWritesWhatEachCellShowsNeverControlBytes) {
  // A quoted day holds a CR LF, shown on the status line as cells.
  const fs::path home = scratch / "home";
  fs::create_directory(home);
  WriteBytes(home / "EQJAN94.DAT", "\"\r\n\x01\",1300, 3.5 -118.38  34.183 \r\n");
  const std::string txt = (scratch / "m.txt").string();
  const CommandResult r =
      Run({"--headless", "--home", home.string(), "--keys", "ACE0JAN94\\r", "--text", txt});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = ReadBytes(txt);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 30);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.find('\x01'), std::string::npos);
  // The day's cells: CR and LF, blank in this font, then the smiley.
  EXPECT_EQ(text.substr(0, 13), "M  3.5    \u263A") << text.substr(0, 81);
}

// The text dump lists what the picture shows: a name under a white disc is
// gone from it where the disc covers its glyphs, though its cells still
// hold the characters.
TEST_F(Cli, TheTextDumpLeavesOutCellsThatDrawingCovered) {
  const std::string keys = "ACNP122.398\\r40.586\\r.5\\r";
  const std::string txt = (scratch / "covered.txt").string();
  const CommandResult r = Run({"--headless", "--keys", keys, "--text", txt});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = ReadBytes(txt);
  ASSERT_EQ(text.size(), 30u * 81);
  // "Redding" at row 7, column 20; the disc about Redding covers its first two cells.
  EXPECT_EQ(text.substr(6 * 81 + 19, 7), "  dding");
  EXPECT_EQ(text.substr(6 * 81 + 7, 6), "Eureka") << "a name beside the disc stays";
  EXPECT_EQ(text.substr(0, 12), "(C)TY (S)QS ");

  Session s("ACNP122.398\r40.586\r.5\r");
  s.Run();
  EXPECT_EQ(s.Text(7, 20, 7), "Redding") << "the cells themselves";
}

// The county guide's numbers stay in the dump where a thin county line
// crosses them (the "1" of Sutter's 51, Yuba's 58, the legend's 40): the
// dump is the screen's cells, row for row.
TEST_F(Cli, TheTextDumpKeepsGlyphsThatALineCrosses) {
  const std::string txt = (scratch / "guide.txt").string();
  const CommandResult r =
      Run({"--headless", "--home", (SourceDir() / "data").string(), "--keys", "OO", "--text", txt});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = ReadBytes(txt);
  ASSERT_EQ(text.size(), 30u * 81);
  Session s("OO");
  s.Run();
  ASSERT_EQ(s.Text(10, 22, 2), "51");
  for (int row = 1; row <= 30; ++row) {
    EXPECT_EQ(text.substr(static_cast<size_t>(row - 1) * 81, 80), s.Row(row)) << "row " << row;
  }
}

TEST_F(Cli, QuitLeavesAClearedScreen) {
  const std::string txt = (scratch / "q.txt").string();
  const CommandResult r = Run({"--headless", "--keys", "QQ", "--text", txt});
  EXPECT_EQ(r.status, 0);
  std::string blank;
  for (int i = 0; i < 30; ++i) blank += std::string(80, ' ') + "\n";
  EXPECT_EQ(ReadBytes(txt), blank);
}

// A script cannot see the screen's two-second message: headless, each
// message is also one line on stderr, and the status stays 0.
TEST_F(Cli, HeadlessErrorMessagesAreAlsoOneLineEachOnStderr) {
  const fs::path home = scratch / "home";
  fs::create_directories(home);
  WriteBytes(home / "EQMAR94.DAT", "01,1300, 3.5 -118.38  34.183 \r\n02,1300, 3.5 -118.38 ");
  ASSERT_EQ(::mkfifo((home / "EQFEB94.DAT").c_str(), 0644), 0);
  const std::string seisin = (BinaryDir() / "seisin").string();
  const struct {
    std::string program;
    const char* keys;
    const char* err;
  } cases[] = {
      {quavis, "ACEFJAN94\\r", "quavis: File not found: EQJAN94.DAT\n"},
      {quavis, "ACEFJUL18\\r", "quavis: File not found: EQJUL18.DAT\n"},
      {quavis, "ACEFMAR94\\r", "quavis: Input past end of file: EQMAR94.DAT\n"},
      {quavis, "ACEFFEB94\\r", "quavis: Not a file: EQFEB94.DAT\n"},
      {quavis, "ACT", "quavis: File not found: CALTOWNS.DAT\n"},
      {quavis, "ACEFJAN94\\rT",
       "quavis: File not found: EQJAN94.DAT\nquavis: File not found: CALTOWNS.DAT\n"},
      {seisin, R"(C:\\TEMP\\EQX\r)", "seisin: Path not found: C:\\TEMP\\EQX.DAT\n"},
      {quavis, R"(EQC:\\TEMP\\EQX\r)", "seisin: Path not found: C:\\TEMP\\EQX.DAT\n"},
  };
  for (const auto& c : cases) {
    const CommandResult r = RunCommand(
        {c.program, "--headless", "--home", home.string(), "--keys", c.keys}, scratch.string());
    EXPECT_EQ(r.status, 0) << c.keys;
    EXPECT_EQ(r.err, c.err) << c.keys;
  }
}

TEST_F(Cli, MissingEntryProgramIsReportedAndTheMenuStays) {
  // A viewer alone in its directory has no sibling seisin to start.
  const fs::path lone = scratch / "bin";
  fs::create_directories(lone);
  fs::copy_file(quavis, lone / "quavis");
  const std::string txt = (scratch / "eq.txt").string();
  const CommandResult r =
      RunCommand({(lone / "quavis").string(), "--headless", "--home",
                  (SourceDir() / "data").string(), "--keys", "EQ", "--text", txt},
                 scratch.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "quavis: File not found: SEISIN.EXE\n");
  const std::string text = ReadBytes(txt);
  EXPECT_EQ(text.substr(0, 26), "File not found: SEISIN.EXE");
  EXPECT_EQ(text.substr(44, 30), "ENTER LOCATION OF AREA TO VIEW");
  EXPECT_EQ(text.substr(3 * 81 + 1, 22), "(AC) ALL OF CALIFORNIA");
}

TEST_F(Cli, ViewerAndEntryProgramHandOverBothWaysWithTheRestOfTheScript) {
  // EQ starts seisin, which reads "q" as the file name and Y at its last
  // question; the viewer it starts takes AC and shows the map.
  const std::string txt = (scratch / "round.txt").string();
  const CommandResult r = Run({"--headless", "--home", (SourceDir() / "data").string(), "--keys",
                               "EQq\\rYAC", "--text", txt});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = ReadBytes(txt);
  EXPECT_EQ(text.substr(0, 12), "(C)TY (S)QS ") << text;
}

}  // namespace
}  // namespace quavis::testing
