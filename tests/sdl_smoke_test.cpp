// The window backend against a private X server (Xvfb), whose screen is read
// back from the file Xvfb keeps it in. Skipped where Xvfb is not installed.

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless.h"
#include "backends/recorder.h"
#include "backends/window.h"
#include "common/console.h"
#include "common/font.h"
#include "common/keyscript.h"
#include "common/raster.h"
#include "tests/gif_frames.h"
#include "tests/paint_fixture.h"
#include "tests/run_command.h"
#include "tests/test_host.h"
#include "tests/wait_until.h"
#include "viewer/shell/shell.h"

#if defined(__SANITIZE_ADDRESS__)
// libdbus, which SDL starts for the desktop session, keeps a buffer to the end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace quavis {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> FindXvfb() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / "Xvfb";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return std::nullopt;
}

bool DisplayInUse(int n) {
  const std::string num = std::to_string(n);
  return fs::exists("/tmp/.X11-unix/X" + num) || fs::exists("/tmp/.X" + num + "-lock");
}

// The screen of an Xvfb started with -fbdir, as 0xRRGGBB pixels.
struct ScreenShot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

uint32_t Big32(const std::string& d, size_t field) {
  const auto* p = reinterpret_cast<const unsigned char*>(d.data()) + field * 4;
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Reads an XWD dump of a 24/32-bit TrueColor screen.
std::optional<ScreenShot> ReadXwd(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 100) return std::nullopt;
  const uint32_t header_size = Big32(d, 0), width = Big32(d, 4), height = Big32(d, 5);
  const uint32_t byte_order = Big32(d, 7), bits_per_pixel = Big32(d, 11);
  const uint32_t bytes_per_line = Big32(d, 12), ncolors = Big32(d, 19);
  if (bits_per_pixel != 32) return std::nullopt;
  const size_t offset = header_size + size_t{ncolors} * 12;
  if (d.size() < offset + size_t{bytes_per_line} * height) return std::nullopt;
  ScreenShot shot;
  shot.width = static_cast<int>(width);
  shot.height = static_cast<int>(height);
  shot.pixels.resize(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(d.data()) + offset +
                      size_t{y} * bytes_per_line + x * 4;
      const uint32_t v = byte_order == 0
                             ? (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | p[1] << 8 | p[0])
                             : (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | p[2] << 8 | p[3]);
      shot.pixels[size_t{y} * width + x] = v & 0xFFFFFF;
    }
  }
  return shot;
}

class SdlSmokeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto xvfb = FindXvfb();
    if (!xvfb) {
      skip_reason_ = "Xvfb is not installed (Debian package xvfb); the window backend is untested";
      return;
    }
    char dir_template[] = "/tmp/quavis-xvfb-XXXXXX";
    if (!::mkdtemp(dir_template)) {
      skip_reason_ = "cannot make a directory for the Xvfb screen";
      return;
    }
    fb_dir_ = dir_template;
    for (int n = 93; n < 160 && pid_ <= 0; ++n) {
      if (!DisplayInUse(n)) StartXvfb(*xvfb, n);
    }
    if (pid_ <= 0) {
      skip_reason_ = "Xvfb did not start on any of the displays :93 to :159";
      return;
    }
    SaveEnv("DISPLAY");
    SaveEnv("WAYLAND_DISPLAY");
    SaveEnv("SDL_VIDEODRIVER");
    SaveEnv("SDL_AUDIODRIVER");
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    // Quiet and deterministic: the tone goes nowhere.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
#if defined(__SANITIZE_ADDRESS__)
    // The OpenGL driver is unloaded with allocations the leak checker cannot
    // name; the software renderer draws the same picture.
    SaveEnv("SDL_RENDER_DRIVER");
    SaveEnv("SDL_FRAMEBUFFER_ACCELERATION");
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
    ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
#endif
  }

  static void TearDownTestSuite() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    for (const auto& [name, value] : saved_env_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    saved_env_.clear();
    if (!fb_dir_.empty()) fs::remove_all(fb_dir_);
  }

  void SetUp() override {
    if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
  }

  static std::unique_ptr<Backend> Make(std::vector<KeyEvent> keys = {}) {
    WindowOptions options;
    options.title = "quavis test";
    options.initial_keys = std::move(keys);
    std::string error;
    auto backend = OpenWindow(options, &error);
    EXPECT_TRUE(backend) << error;
    return backend;
  }

  static std::optional<ScreenShot> Shot() { return ReadXwd(fs::path(fb_dir_) / "Xvfb_screen0"); }

  // The window's pixels unlike a screen, once the X server shows it (no
  // window manager: the window sits in the middle of the X screen); the
  // server draws in its own time, so this waits for the screen to show.
  static int PixelsUnlike(const Framebuffer& want, double seconds = 20) {
    int wrong = -1;
    testing::WaitUntil(
        [&] {
          const auto shot = Shot();
          if (!shot) return false;
          const int x0 = (shot->width - 2 * Frame::kWidth) / 2;
          const int y0 = (shot->height - 2 * Frame::kHeight) / 2;
          wrong = 0;
          for (int y = 0; y < Frame::kHeight; ++y) {
            for (int x = 0; x < Frame::kWidth; ++x) {
              const uint32_t colour = kPalette[want.At(x, y)];
              for (int d = 0; d < 4; ++d) {
                wrong += shot->At(x0 + 2 * x + d % 2, y0 + 2 * y + d / 2) != colour;
              }
            }
          }
          return wrong == 0;
        },
        seconds);
    return wrong;
  }

  static inline std::string display_;
  static inline std::string skip_reason_;
  static inline std::string fb_dir_;

  // Keeps a variable's value for the end of the suite to put back.
  static void SaveEnv(const char* name) {
    const char* value = std::getenv(name);
    saved_env_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }

 private:
  // Starts Xvfb on display n and waits until it accepts clients.
  static void StartXvfb(const std::string& xvfb, int n) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string display = ":" + std::to_string(n);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // A test killed on its timeout takes its server with it.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(127);
      ::close(fds[0]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      // -noreset: a server that resets as each test's window goes refuses
      // the next test's for a moment.
      ::execl(xvfb.c_str(), "Xvfb", display.c_str(), "-screen", "0", "1400x1000x24", "-br",
              "-noreset", "-nolisten", "tcp", "-fbdir", fb_dir_.c_str(), "-displayfd", fd.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      return;
    }
    // Xvfb writes the display number, then a newline, to the pipe once it
    // is ready, and dies if the pipe is closed between the two writes: read
    // up to the newline. End of file is a server that did not start.
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (said.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{fds[0], POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
      char buf[16];
      const ssize_t got = ::read(fds[0], buf, sizeof buf);
      if (got <= 0) break;
      said.append(buf, static_cast<size_t>(got));
    }
    ::close(fds[0]);
    if (said != std::to_string(n) + "\n") {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
      return;
    }
    pid_ = pid;
    display_ = display;
  }

  static inline pid_t pid_ = -1;
  static inline std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

TEST(SdlFitScreen, LargestWholeScaleCentredElseAspectFit) {
  struct Case {
    int w, h;
    ScreenRect want;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},      {1280, 960, {0, 0, 1280, 960}},
      {1279, 960, {319, 240, 640, 480}}, {1920, 1080, {320, 60, 1280, 960}},
      {1000, 600, {180, 60, 640, 480}},  {3000, 1000, {860, 20, 1280, 960}},
      {320, 480, {0, 120, 320, 240}},    {640, 240, {160, 0, 320, 240}},
  };
  for (const Case& c : cases) {
    const ScreenRect r = FitScreen(c.w, c.h, Frame::kWidth, Frame::kHeight);
    EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.w, c.want.w) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.want.h) << c.w << "x" << c.h;
  }
}

TEST_F(SdlSmokeTest, NoWindowWithoutDisplay) {
  int unused = 160;
  while (unused < 200 && DisplayInUse(unused)) ++unused;
  const std::string bad = ":" + std::to_string(unused);
  ::setenv("DISPLAY", bad.c_str(), 1);
  std::string error;
  WindowOptions options;
  auto backend = OpenWindow(options, &error);
  ::setenv("DISPLAY", display_.c_str(), 1);
  EXPECT_EQ(backend, nullptr);
  EXPECT_FALSE(error.empty());
}

// A console drawn and presented shows in the window at twice its size in
// the standard palette, text and drawing alike.
TEST_F(SdlSmokeTest, PresentShowsFramebufferScaled) {
  auto backend = Make();
  ASSERT_TRUE(backend);
  testing::TestHost host;
  Console console(*backend, host);
  testing::PaintFixture(console, [](Framebuffer& fb) {
    fb.FillRect(ViewPort{100, 200, 139, 229}, 4);
  });
  console.SetTextColour(14);
  console.LocateCursor(1, 1);
  console.PrintText("A", false);

  // The window maps and draws asynchronously: look until the red box shows.
  std::optional<ScreenShot> shot;
  int left = -1, top = -1, right = -1, bottom = -1;
  testing::WaitUntil(
      [&] {
        console.Present();
        shot = Shot();
        if (!shot) return false;
        for (int y = 0; y < shot->height; ++y) {
          for (int x = 0; x < shot->width; ++x) {
            if (shot->At(x, y) != kPalette[4]) continue;
            if (left < 0) left = right = x, top = bottom = y;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
          }
        }
        return left >= 0;
      },
      20);
  ASSERT_TRUE(shot) << "no readable Xvfb screen";
  ASSERT_GE(left, 0) << "the red box never showed";
  EXPECT_EQ(right - left + 1, 80);
  EXPECT_EQ(bottom - top + 1, 60);

  // Every pixel of the first text cell, found from the box's place.
  const int x0 = left - 200, y0 = top - 400;
  ASSERT_GE(x0, 0);
  ASSERT_GE(y0, 0);
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 8; ++col) {
      const bool ink = kFont8x16['A'][row] & (0x80 >> col);
      const uint32_t want = ink ? kPalette[14] : kPalette[0];
      for (int d = 0; d < 4; ++d) {
        ASSERT_EQ(shot->At(x0 + 2 * col + d % 2, y0 + 2 * row + d / 2), want)
            << "glyph row " << row << " column " << col;
      }
    }
  }
  // The tone needs no real device and does not block the program.
  const double before = backend->Now();
  backend->Tone();
  backend->Tone();
  EXPECT_LT(backend->Now() - before, 0.3);
}

TEST_F(SdlSmokeTest, InitialKeysComeFirstThenTimeout) {
  const std::vector<KeyEvent> keys = {{'Q', false}, {0, true}, {'\r', false}};
  auto backend = Make(keys);
  ASSERT_TRUE(backend);
  EXPECT_EQ(EncodeKeyScript(backend->RemainingKeys()), EncodeKeyScript(keys));
  for (const KeyEvent& want : keys) {
    const InputEvent got = backend->NextKey(0);
    ASSERT_EQ(got.kind, InputEvent::Kind::kKey);
    EXPECT_EQ(got.key.ch, want.ch);
    EXPECT_EQ(got.key.modifier_only, want.modifier_only);
  }
  EXPECT_TRUE(backend->RemainingKeys().empty());
  const double before = backend->Now();
  EXPECT_EQ(backend->NextKey(0.1).kind, InputEvent::Kind::kTimeout);
  const double waited = backend->Now() - before;
  EXPECT_GE(waited, 0.09);
  EXPECT_LT(waited, 1.0);
}

// Keyboard events as SDL reports them become the characters programs read.
TEST_F(SdlSmokeTest, KeyEventsMapToCharacters) {
  auto backend = Make();
  ASSERT_TRUE(backend);
  struct Case {
    SDL_Keycode sym;
    KeyEvent want;
  };
  const Case cases[] = {
      {SDLK_RETURN, {'\r', false}}, {SDLK_KP_ENTER, {'\r', false}}, {SDLK_BACKSPACE, {'\b', false}},
      {SDLK_ESCAPE, {27, false}},   {SDLK_TAB, {'\t', false}},      {SDLK_LSHIFT, {0, true}},
      {SDLK_RALT, {0, true}},
  };
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = c.sym;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    const InputEvent got = backend->NextKey(1.0);
    ASSERT_EQ(got.kind, InputEvent::Kind::kKey) << SDL_GetKeyName(c.sym);
    EXPECT_EQ(got.key.ch, c.want.ch) << SDL_GetKeyName(c.sym);
    EXPECT_EQ(got.key.modifier_only, c.want.modifier_only) << SDL_GetKeyName(c.sym);
  }
  // Letters arrive as text; a held Shift repeating adds nothing; a character
  // beyond ASCII is a keystroke without one.
  SDL_Event repeat{};
  repeat.type = SDL_KEYDOWN;
  repeat.key.keysym.sym = SDLK_LSHIFT;
  repeat.key.repeat = 1;
  SDL_PushEvent(&repeat);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text,
              "a\xc3\xa9"
              "7");
  SDL_PushEvent(&text);
  std::string typed;
  for (InputEvent got = backend->NextKey(0.2); got.kind == InputEvent::Kind::kKey;
       got = backend->NextKey(0.2)) {
    typed += got.key.ch;
  }
  EXPECT_EQ(typed, std::string("a\0"
                               "7",
                               3));
}

SDL_Event KeyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

// Every key press is a keystroke: one without a character is a key no list
// accepts; Ctrl, like Shift and Alt, is a lone modifier; keys that type text
// wait for their text.
TEST_F(SdlSmokeTest, KeysWithoutACharacterAreKeystrokes) {
  auto backend = Make();
  ASSERT_TRUE(backend);
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    std::optional<KeyEvent> want;  // nothing: no event of its own
  };
  const Case cases[] = {
      {SDLK_UP, KMOD_NONE, KeyEvent{0, false}},     {SDLK_LEFT, KMOD_NONE, KeyEvent{0, false}},
      {SDLK_F1, KMOD_NONE, KeyEvent{0, false}},     {SDLK_F12, KMOD_NONE, KeyEvent{0, false}},
      {SDLK_DELETE, KMOD_NONE, KeyEvent{0, false}}, {SDLK_HOME, KMOD_NONE, KeyEvent{0, false}},
      {SDLK_END, KMOD_NONE, KeyEvent{0, false}},    {SDLK_PAGEDOWN, KMOD_NONE, KeyEvent{0, false}},
      {SDLK_INSERT, KMOD_NONE, KeyEvent{0, false}}, {SDLK_KP_1, KMOD_NONE, KeyEvent{0, false}},
      {SDLK_LCTRL, KMOD_NONE, KeyEvent{0, true}},   {SDLK_RCTRL, KMOD_NONE, KeyEvent{0, true}},
      {SDLK_c, KMOD_LCTRL, KeyEvent{3, false}},     {SDLK_a, KMOD_NONE, std::nullopt},
      {SDLK_5, KMOD_SHIFT, std::nullopt},           {SDLK_KP_1, KMOD_NUM, std::nullopt},
      {SDLK_KP_PLUS, KMOD_NONE, std::nullopt},
  };
  for (const Case& c : cases) {
    SDL_Event e = KeyDown(c.sym, c.mod);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    const InputEvent got = backend->NextKey(c.want ? 1.0 : 0.1);
    if (!c.want) {
      EXPECT_EQ(got.kind, InputEvent::Kind::kTimeout) << SDL_GetKeyName(c.sym);
      continue;
    }
    ASSERT_EQ(got.kind, InputEvent::Kind::kKey) << SDL_GetKeyName(c.sym);
    EXPECT_EQ(got.key.ch, c.want->ch) << SDL_GetKeyName(c.sym);
    EXPECT_EQ(got.key.modifier_only, c.want->modifier_only) << SDL_GetKeyName(c.sym);
  }
}

// Through the console: an arrow ends a pause at once and leaves nothing to
// read; read as a keystroke it is the character 0, which no reply list holds.
TEST_F(SdlSmokeTest, AnArrowEndsAPauseAndIsReadAsAKeyWithoutACharacter) {
  auto backend = Make();
  ASSERT_TRUE(backend);
  testing::TestHost host;
  Console console(*backend, host);
  SDL_Event up = KeyDown(SDLK_UP);
  ASSERT_EQ(SDL_PushEvent(&up), 1);
  const double before = backend->Now();
  console.Pause(3);
  EXPECT_LT(backend->Now() - before, 1.5) << "the arrow ended the pause";

  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "x");
  SDL_PushEvent(&text);
  EXPECT_EQ(console.ReadKeys(1), "x") << "the arrow was not left to read";

  SDL_Event f5 = KeyDown(SDLK_F5);
  SDL_PushEvent(&f5);
  SDL_PushEvent(&text);
  SDL_PushEvent(&text);
  EXPECT_EQ(console.ReadKeys(2), std::string("\0x", 2));
}

// A machine without sound: the beep is silent and says nothing on stderr.
TEST_F(SdlSmokeTest, WithoutASoundDeviceTheBeepSaysNothing) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/dev/snd", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("pcm") && name.ends_with("p")) GTEST_SKIP() << "this machine has sound";
  }
  if (fs::exists("/run/pulse/native")) GTEST_SKIP() << "this machine has a sound server";
  const fs::path runtime = fs::path(fb_dir_) / "runtime";
  fs::create_directories(runtime);
  SaveEnv("XDG_RUNTIME_DIR");
  SaveEnv("PULSE_SERVER");
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::unsetenv("PULSE_SERVER");
  ::unsetenv("SDL_AUDIODRIVER");

  // What the beep writes to stderr, caught in a file.
  const fs::path caught = fs::path(fb_dir_) / "stderr.txt";
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int file = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, 2);
  ::close(file);
  {
    auto backend = Make();
    if (backend) {
      backend->Tone();
      backend->Tone();
    }
  }
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::ifstream in(caught);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(said, "");
}

// Closing the window is the end of input, ahead of keys still queued; the
// console ends the program on it.
TEST_F(SdlSmokeTest, ClosingTheWindowEndsTheProgram) {
  auto backend = Make({{'x', false}});
  ASSERT_TRUE(backend);
  testing::TestHost host;
  Console console(*backend, host);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  const InputEvent ev = backend->NextKey(-1);
  EXPECT_EQ(ev.kind, InputEvent::Kind::kEnd);
  EXPECT_EQ(ev.status, 0);
  console.Present();  // showing a closed window is harmless
  const ProgramOutcome end = RunToEnd([&] { console.ReadKeys(1); });
  EXPECT_EQ(end.kind, ProgramOutcome::Kind::kEnded) << "a key was read after the window was closed";
  EXPECT_EQ(end.status, 0);
}

// A window closed during a recording leaves the GIF complete up to then.
TEST_F(SdlSmokeTest, ClosingTheWindowFinishesTheRecording) {
  testing::ScratchDir dir;
  const std::string gif = (dir / "closed.gif").string();
  std::string error;
  auto recording = Recording::Start({gif}, &error);
  ASSERT_TRUE(recording) << error;
  RecorderBackend backend(Make(), std::move(recording), false);
  testing::TestHost host;
  Console console(backend, host);
  testing::PaintFixture(console, [](Framebuffer& fb) {
    fb.FillRect(ViewPort{10, 10, 50, 50}, 12);
  });
  console.Present();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_THROW(console.ReadKeys(1), ProgramEnd);
  ASSERT_TRUE(backend.Close(&error)) << error;
  const auto frames = testing::DecodeGif(gif, &error);
  ASSERT_TRUE(frames) << error;
  ASSERT_FALSE(frames->screens.empty());
  EXPECT_TRUE(std::equal(frames->screens.back().begin(), frames->screens.back().end(),
                         console.frame().pixels.data()));
}

// Ctrl-C while the viewer waits in its window: the program ends with 130 and
// the GIF decodes, its last frame the screen the headless viewer shows.
TEST_F(SdlSmokeTest, CtrlCFinishesTheRecording) {
  testing::ScratchDir dir;
  const std::string quavis = std::string(QUAVIS_BINARY_DIR) + "/quavis";
  const std::string home = std::string(QUAVIS_SOURCE_DIR) + "/data";
  std::string error;
  const std::string headless_gif = (dir / "headless.gif").string();
  const testing::CommandResult r = testing::RunCommand(
      {quavis, "--home", home, "--headless", "--keys", "AC", "--record", headless_gif},
      dir.path().string());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto headless = testing::DecodeGif(headless_gif, &error);
  ASSERT_TRUE(headless) << error;
  ASSERT_FALSE(headless->screens.empty());
  Framebuffer map;
  ASSERT_EQ(headless->screens.back().size(), size_t{Frame::kWidth} * Frame::kHeight);
  std::copy(headless->screens.back().begin(), headless->screens.back().end(), map.data());

  const std::string gif = (dir / "window.gif").string();
  const std::string out = (dir / "out").string(), err = (dir / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {quavis, "--home", home, "--keys", "AC", "--record", gif};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
#if defined(__SANITIZE_ADDRESS__)
  // The viewer's own leak check meets the same libdbus buffer as this one.
  const std::string suppressions = (dir / "lsan.supp").string();
  testing::WriteBytes(suppressions, "leak:libdbus-1.so\n");
  env.push_back("LSAN_OPTIONS=suppressions=" + suppressions);
#endif
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, quavis.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The map in the window: the keys are read and the map recorded, and the
  // viewer waits for a person.
  const int unlike = PixelsUnlike(map, 60);
  ::kill(pid, SIGINT);
  int status = 0;
  const bool ended = testing::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_EQ(unlike, 0) << "the window never showed the map: " << testing::ReadBytes(err);
  ASSERT_TRUE(ended) << "the viewer did not end after Ctrl-C";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 130) << testing::ReadBytes(err);
  const auto frames = testing::DecodeGif(gif, &error);
  ASSERT_TRUE(frames) << error;
  EXPECT_FALSE(fs::exists(gif + ".partial"));
  EXPECT_EQ(frames->screens.back(), headless->screens.back());
}

// The window's keys and clock from a script, so a session in the window runs
// exactly as it does headless; only the showing goes to the window.
class ScriptedWindow final : public Backend {
 public:
  ScriptedWindow(Backend& window, std::string_view script) : window_(window), script_(script) {}
  void Present(const Frame& frame) override {
    window_.Present(frame);
    std::string& s = shown.emplace_back(frame.pixels.begin(), frame.pixels.end());
    s.append(frame.cells.begin(), frame.cells.end());
    s.append(frame.cell_colours.begin(), frame.cell_colours.end());
  }
  InputEvent NextKey(double timeout_s) override { return script_.NextKey(timeout_s); }
  double Now() override { return script_.Now(); }
  void Tone() override {}
  std::vector<KeyEvent> RemainingKeys() const override { return script_.RemainingKeys(); }
  bool Scripted() const override { return true; }
  std::vector<std::string> shown;  // each frame's pixels and text

 private:
  Backend& window_;
  HeadlessBackend script_;
};

// The picture a viewer session leaves on a backend.
Framebuffer RunViewerOn(Backend& backend, bool hold_back_text = true) {
  testing::TestHost host(QUAVIS_SOURCE_DIR "/data");
  Console con(backend, host);
  con.set_hold_back_text(hold_back_text);
  ShellState state;
  RunToEnd([&] { RunViewer(con, state); });
  return con.picture();
}

// Screens of the real viewer, shown in the window at twice their size, are
// the headless screens pixel for pixel.
TEST_F(SdlSmokeTest, TheViewersScreensInTheWindowEqualTheHeadlessOnes) {
  auto window = Make();
  ASSERT_TRUE(window);
  for (const char* keys : {"", "ACCFG", "OO", "LXCFGTN"}) {
    HeadlessBackend headless(keys);
    const Framebuffer want = RunViewerOn(headless);
    ScriptedWindow shown(*window, keys);
    RunViewerOn(shown);
    EXPECT_EQ(PixelsUnlike(want), 0)
        << "window pixels unlike the headless screen after keys \"" << keys << "\"";
  }
}

// Playback in the window with its status lines held back until shown shows
// the screens of each item printed at once, and ends on the same one.
TEST_F(SdlSmokeTest, HeldBackStatusLinesShowTheSameScreensInTheWindow) {
  auto window = Make();
  ASSERT_TRUE(window);
  for (const char* keys : {"ACE1FEB92\r", "ACEFJAN94\r"}) {
    ScriptedWindow printed(*window, keys);
    RunViewerOn(printed, false);
    ScriptedWindow held(*window, keys);
    const Framebuffer last = RunViewerOn(held, true);
    EXPECT_GT(held.shown.size(), 2u) << keys;
    EXPECT_TRUE(held.shown == printed.shown) << keys;
    EXPECT_EQ(PixelsUnlike(last), 0) << "the window after keys \"" << keys << "\"";
  }
}

// Clicks (and a touch screen's taps, which SDL gives as the left button) on
// the screen's labels type them: the window gives the pixel of the screen
// under the pointer at the window's scale.
TEST_F(SdlSmokeTest, AClickOnALabelTypesIt) {
  auto window = Make();
  ASSERT_TRUE(window);
  // A window without a manager is as large as asked, twice the screen.
  auto click = [](int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.x = 2 * x + 1;
    e.button.y = 2 * y + 1;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  };
  click(100, 7);                                    // the title: no label
  const int sf_x = 41 * 8 + 4, sf_y = 17 * 16 + 8;  // (SF), row 18, column 42
  click(sf_x, sf_y, SDL_BUTTON_RIGHT);              // not the left button
  click(sf_x, sf_y);
  // Ends at the command bar once the click is read.
  class EndAfterAClick final : public Backend {
   public:
    explicit EndAfterAClick(Backend& window) : window_(window) {}
    void Present(const Frame& frame) override { window_.Present(frame); }
    InputEvent NextKey(double timeout_s) override {
      if (clicks_ == 2) return InputEvent::End(0);
      const InputEvent ev = window_.NextKey(timeout_s);
      if (ev.kind == InputEvent::Kind::kPoint) {
        points.push_back({ev.x, ev.y});
        ++clicks_;
      }
      return ev;
    }
    double Now() override { return window_.Now(); }
    void Tone() override {}
    std::vector<KeyEvent> RemainingKeys() const override { return {}; }
    bool Scripted() const override { return false; }
    std::vector<std::pair<int, int>> points;

   private:
    Backend& window_;
    int clicks_ = 0;
  } clicks(*window);
  const Framebuffer got = RunViewerOn(clicks);
  HeadlessBackend keys("SF");
  const Framebuffer want = RunViewerOn(keys);
  EXPECT_EQ(clicks.points, (std::vector<std::pair<int, int>>{{100, 7}, {sf_x, sf_y}}));
  EXPECT_EQ(std::memcmp(got.data(), want.data(), size_t{Frame::kWidth} * Frame::kHeight), 0)
      << "the screen after a click on (SF) is not the one after SF";
}

}  // namespace
}  // namespace quavis
