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
  ASSERT_TRUE(first.options) << first.message;
  const Options& o = *first.options;
  EXPECT_EQ(o.home, dir.path());
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(EncodeKeyScript(o.keys), "AC\\r{alt}\\\\");
  EXPECT_EQ(o.text, (dir / "a.txt").string());
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.fullscreen);

  const OptionsOutcome again = ParseOptions(HandOnArguments(o), "seisin", "help");
  ASSERT_TRUE(again.options) << again.message;
  EXPECT_EQ(HandOnArguments(*again.options), HandOnArguments(o));
}

TEST(Options, DefaultsHandOnOnlyTheHome) {
  const ScratchDir dir;
  const OptionsOutcome read = ParseOptions({"--home", dir.path().string()}, "seisin", "");
  ASSERT_TRUE(read.options);
  EXPECT_EQ(HandOnArguments(*read.options),
            (std::vector<std::string>{"--home", dir.path().string()}));
}

TEST(Options, HelpVersionAndOptionsOfTheOtherProgram) {
  const OptionsOutcome help = ParseOptions({"--scale", "2", "-h", "--bogus"}, "seisin", "HELP");
  EXPECT_FALSE(help.options);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.message, "HELP");
  const OptionsOutcome version = ParseOptions({"--version"}, "seisin", "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.message.rfind("seisin ", 0), 0u);
  const OptionsOutcome viewer_only = ParseOptions({"--export-geojson", "x"}, "seisin", "");
  EXPECT_FALSE(viewer_only.options);
  EXPECT_EQ(viewer_only.status, 2);
  EXPECT_EQ(viewer_only.message, "unknown option --export-geojson (see seisin --help)");
  const OptionsOutcome viewer = ParseOptions({"--export-geojson", "x"}, "quavis", "");
  ASSERT_TRUE(viewer.options);
  EXPECT_EQ(viewer.options->export_geojson, "x");
}

}  // namespace
}  // namespace quavis::testing
