// The command-line table: reading options and handing them on.
#include "runner/options.h"

#include <gtest/gtest.h>

#include "common/keyscript.h"
#include "tests/scratch_dir.h"

namespace quavis::testing {
namespace {

// What the other program is handed reads back as the options it came from.
TEST(Options, HandedOnArgumentsReadBackTheSame) {
  const ScratchDir dir;
  // The list mixes both spellings, a value in the next argument and one joined by =. Each doubled
  // backslash in the C++ literal is one character, so the key script itself covers a backslash
  // escape, a named key and a doubled backslash.
  const std::vector<std::string> args = {"--home",
                                         dir.path().string(),
                                         "--headless",
                                         "--keys",
                                         "AC\\r{alt}\\\\",
                                         "--png",
                                         (dir / "a.png").string(),
                                         "--text=" + (dir / "a.txt").string(),
                                         "--scale",
                                         "3",
                                         "--fullscreen"};
  const OptionsOutcome first = ParseOptions(args, "quavis", "help");
  // Stops the test on a refusal, since the next line dereferences the optional.
  ASSERT_TRUE(first.options) << first.message;
  const Options& o = *first.options;
  EXPECT_EQ(o.home, dir.path());
  EXPECT_TRUE(o.headless);
  // Keys are held decoded, so they are encoded again to compare; the script above must already be
  // in the encoder's own spelling.
  EXPECT_EQ(EncodeKeyScript(o.keys), "AC\\r{alt}\\\\");
  EXPECT_EQ(o.text, (dir / "a.txt").string());
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.fullscreen);

  // Read under the other program's name this time: each argument handed on has to be one that
  // seisin accepts too.
  const OptionsOutcome again = ParseOptions(HandOnArguments(o), "seisin", "help");
  ASSERT_TRUE(again.options) << again.message;
  EXPECT_EQ(HandOnArguments(*again.options), HandOnArguments(o));
}

TEST(Options, DefaultsHandOnOnlyTheHome) {
  const ScratchDir dir;
  const OptionsOutcome read = ParseOptions({"--home", dir.path().string()}, "seisin", "");
  ASSERT_TRUE(read.options);
  // An option left at its default adds no argument, so nothing but the given home appears.
  EXPECT_EQ(HandOnArguments(*read.options),
            (std::vector<std::string>{"--home", dir.path().string()}));
}

TEST(Options, HelpVersionAndOptionsOfTheOtherProgram) {
  // The help switch settles the outcome before --bogus counts: an unknown option would give status
  // 2, yet this is status 0 with the help text.
  const OptionsOutcome help = ParseOptions({"--scale", "2", "-h", "--bogus"}, "seisin", "HELP");
  EXPECT_FALSE(help.options);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.message, "HELP");
  const OptionsOutcome version = ParseOptions({"--version"}, "seisin", "");
  EXPECT_EQ(version.status, 0);
  // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
  // text after the name open.
  EXPECT_EQ(version.message.rfind("seisin ", 0), 0u);
  const OptionsOutcome viewer_only = ParseOptions({"--export-geojson", "x"}, "seisin", "");
  EXPECT_FALSE(viewer_only.options);
  EXPECT_EQ(viewer_only.status, 2);
  EXPECT_EQ(viewer_only.message, "unknown option --export-geojson (see seisin --help)");
  const OptionsOutcome viewer = ParseOptions({"--export-geojson", "x"}, "quavis", "");
  ASSERT_TRUE(viewer.options);
  EXPECT_EQ(viewer.options->export_geojson, "x");
}

// The importer's options are rows of the same table: --home is read once,
// and an import takes no option of a screen.
TEST(Options, ImportOptionsGoThroughTheTable) {
  const ScratchDir dir;
  const std::string home = dir.path().string();
  const OptionsOutcome read =
      ParseOptions({"--import", "cat.csv", "--min-mag=+2.5", "--home", home}, "seisin", "");
  ASSERT_TRUE(read.options) << read.message;
  EXPECT_EQ(read.options->import, "cat.csv");
  // 2.5 has an exact float form, so plain equality holds; the leading + in the argument is
  // accepted.
  EXPECT_EQ(read.options->min_magnitude, 2.5f);
  EXPECT_EQ(read.options->home, dir.path());
  // Import options are not handed on: quavis refuses --import, as the last check of this test
  // shows.
  EXPECT_EQ(HandOnArguments(*read.options), (std::vector<std::string>{"--home", home}));

  // The mistakes are a missing value, an unusable one, an option without its companion and options
  // that clash. A clash is found in either order: --keys before --import is refused just as
  // --headless after it. For --every, 0 lies just under the range and 1.5 lies inside it but is
  // not whole.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } kMistakes[] = {
      {{"--import"}, "--import needs a value"},
      {{"--import", "c", "--min-mag", "nan"}, "--min-mag nan: not a number"},
      {{"--import", "c", "--home", (dir / "none").string()},
       "--home " + (dir / "none").string() + ": not a directory"},
      {{"--min-mag", "3"}, "--min-mag needs --import FILE or --follow URL"},
      {{"--import", "c", "--headless"}, "--headless does not go with --import"},
      {{"--keys", "x", "--import", "c"}, "--keys does not go with --import"},
      {{"--follow", "http://h/", "--headless"}, "--headless does not go with --follow"},
      {{"--follow", "http://h/", "--import", "c"}, "--follow does not go with --import"},
      {{"--every", "5"}, "--every needs --follow URL"},
      {{"--follow", "http://h/", "--every", "0"},
       "--every 0: expected a whole number from 1 to 86400"},
      {{"--follow", "http://h/", "--every", "1.5"},
       "--every 1.5: expected a whole number from 1 to 86400"},
  };
  for (const auto& c : kMistakes) {
    const OptionsOutcome mistake = ParseOptions(c.args, "seisin", "");
    EXPECT_FALSE(mistake.options) << c.message;
    EXPECT_EQ(mistake.status, 2) << c.message;
    EXPECT_EQ(mistake.message, c.message);
  }
  EXPECT_EQ(ParseOptions({"--import", "c"}, "quavis", "").message,
            "unknown option --import (see quavis --help)");
}

}  // namespace
}  // namespace quavis::testing
