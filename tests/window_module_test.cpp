// The window module is loaded only when a window is opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/run_command.h"
#include "tests/session.h"

namespace quavis::testing {
namespace {

namespace fs = std::filesystem;

// Sets (or, with nothing, removes) an environment variable for one scope.
class ScopedEnv {
 public:
  // The old value is copied before the change, because setenv or unsetenv may invalidate the
  // pointer that getenv returned. A variable that was not set leaves old_ empty.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // An empty old_ means that the variable did not exist, so it is removed again rather than set to
  // an empty text.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, perhaps after a later change.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

bool Mentions(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

TEST(WindowModule, HeadlessRunsLoadNoSdlWhileAWindowDoes) {
  ScratchDir dir;
  const std::string home = (SourceDir() / "data").string();
  const std::string quavis = (BinaryDir() / "quavis").string();
  const std::string seisin = (BinaryDir() / "seisin").string();
  // The dynamic loader names every object it maps on the error output.
  const ScopedEnv debug("LD_DEBUG", "files");
  const std::vector<std::vector<std::string>> headless = {
      {quavis, "--headless", "--home", home, "--keys", "QQ"},
      {quavis, "--headless", "--home", home, "--keys", "ACEFJAN94\\r", "--png",
       (dir / "m.png").string()},
      {quavis, "--headless", "--home", home, "--keys", "EQq\\rY"},  // on to seisin and back
      {seisin, "--headless", "--home", home, "--keys", "q\\r"},
  };
  // The messages below use args[5], the keys, so each command must keep its keys in that place.
  for (const auto& args : headless) {
    const CommandResult r = RunCommand(args, dir.path().string());
    EXPECT_EQ(r.status, 0) << args[5];
    // If the loader printed nothing, the two absences checked next would prove nothing.
    EXPECT_TRUE(Mentions(r.err, "file=")) << "the loader reported nothing: " << args[5];
    EXPECT_FALSE(Mentions(r.err, "libSDL2")) << args[5];
    EXPECT_FALSE(Mentions(r.err, "quavis-window")) << args[5];
  }
  // Asked for a window without a display, the viewer loads the module and
  // SDL, then refuses.
  const ScopedEnv no_display("DISPLAY", std::nullopt), no_wayland("WAYLAND_DISPLAY", std::nullopt),
      no_driver("SDL_VIDEODRIVER", std::nullopt);
  // LD_DEBUG is still set here, so the loader's report shows both libraries even though the run
  // fails.
  const CommandResult window = RunCommand({quavis, "--home", home, "--keys", "QQ"}, dir.path());
  EXPECT_EQ(window.status, 2);
  EXPECT_TRUE(Mentions(window.err, "quavis-window.so"));
  EXPECT_TRUE(Mentions(window.err, "libSDL2"));
}

TEST(WindowModule, AMissingModuleIsNamedAndHeadlessStillRuns) {
  ScratchDir dir;
  // The program is copied without its window module into a directory of its own.
  const fs::path lone = dir / "bin";
  fs::create_directories(lone);
  fs::copy_file(BinaryDir() / "quavis", lone / "quavis");
  const std::string home = (SourceDir() / "data").string();
  const CommandResult window =
      RunCommand({(lone / "quavis").string(), "--home", home, "--keys", "QQ"}, dir.path());
  // The same status 2 as when there is no display.
  EXPECT_EQ(window.status, 2);
  EXPECT_TRUE(Mentions(window.err,
                       "quavis: cannot open a window: the window module "
                       "quavis-window.so is missing"))
      << window.err;
  // The message has to offer the way to run without a window.
  EXPECT_TRUE(Mentions(window.err, "--headless")) << window.err;
  // One newline means that the whole complaint is a single line. This test does not turn on the
  // loader's report, which would add many more.
  EXPECT_EQ(std::count(window.err.begin(), window.err.end(), '\n'), 1) << window.err;

  const std::string txt = (dir / "menu.txt").string();
  // No keys are given, so the text file receives the menu, the screen on which the run ends.
  const CommandResult headless = RunCommand(
      {(lone / "quavis").string(), "--headless", "--home", home, "--text", txt}, dir.path());
  EXPECT_EQ(headless.status, 0) << headless.err;
  EXPECT_EQ(ReadBytes(txt).substr(0, 11), "QUAVIS MENU");
}

}  // namespace
}  // namespace quavis::testing
