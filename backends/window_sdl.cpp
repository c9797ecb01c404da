// The window module: the SDL2 window, keyboard, clock and speaker behind the
// plain C boundary of window_abi.h, built as a shared object of its own.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/fit_screen.h"
#include "backends/window_abi.h"

namespace quavis {
namespace {

constexpr int kToneRate = 44100;
constexpr int kToneHz = 800;
constexpr double kToneSeconds = 0.15;
// Silence after each tone keeps back-to-back beeps apart.
constexpr double kToneGapSeconds = 0.04;
// A program beeping in a loop waits rather than queueing minutes of sound.
constexpr double kMaxQueuedSeconds = 0.5;

// Whether sound may have somewhere to go: a driver the user named, a sound
// server's socket or an ALSA playback device. Without one the sound library
// fails anyway, after printing its failures on stderr at the first beep.
bool SoundOutputMayExist() {
  const char* driver = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  const char* server = SDL_getenv("PULSE_SERVER");
  if ((driver && *driver) || (server && *server)) return true;
  std::vector<std::filesystem::path> sockets = {"/run/pulse/native"};
  if (const char* run = SDL_getenv("XDG_RUNTIME_DIR"); run && *run) {
    sockets.push_back(std::filesystem::path(run) / "pulse" / "native");
    sockets.push_back(std::filesystem::path(run) / "pipewire-0");
  }
  std::error_code ec;
  for (const auto& socket : sockets) {
    if (std::filesystem::exists(socket, ec)) return true;
  }
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("pcm") && name.ends_with("p")) return true;
  }
  return false;
}

// Whether the Wayland client library can look for a compositor at all: it
// needs a socket handed over, an absolute socket path, or the runtime
// directory. Without them it prints its complaint on stderr while SDL merely
// probes it.
bool WaylandReachable() {
  const char* socket = SDL_getenv("WAYLAND_SOCKET");
  const char* display = SDL_getenv("WAYLAND_DISPLAY");
  const char* run = SDL_getenv("XDG_RUNTIME_DIR");
  return (socket && *socket) || (display && display[0] == '/') || (run && run[0] == '/');
}

// The video drivers SDL would try, less Wayland where it cannot work, so
// that no one else's message comes before ours. A driver the user named
// stays as it is.
void SkipUnreachableWayland() {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((asked && *asked) || WaylandReachable()) return;
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "wayland") continue;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

using KeyEvent = QuavisWindowKey;
using InputEvent = QuavisWindowInput;

InputEvent Timeout() { return {kQuavisWindowTimeout, {}, 0, 0, 0}; }
InputEvent End(int status) { return {kQuavisWindowEnd, {}, status, 0, 0}; }
InputEvent Key(KeyEvent key) { return {kQuavisWindowKey, key, 0, 0, 0}; }
InputEvent Point(int x, int y) { return {kQuavisWindowPoint, {}, 0, x, y}; }

class SdlWindow {
 public:
  explicit SdlWindow(const QuavisWindowOptions& options)
      : screen_w_(options.width),
        screen_h_(options.height),
        start_(std::chrono::steady_clock::now()) {
    for (size_t i = 0; i < options.initial_key_count; ++i) Push(options.initial_keys[i]);
    for (size_t i = 0; i < argb_.size(); ++i) argb_[i] = 0xFF000000u | options.palette[i];
  }
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  ~SdlWindow() {
    if (audio_device_ != 0) {
      // Let a last beep finish instead of cutting it off.
      const auto gap_bytes = static_cast<Uint32>(kToneRate * kToneGapSeconds) * 2;
      for (int i = 0; i < 40 && SDL_GetQueuedAudioSize(audio_device_) > gap_bytes; ++i) {
        SDL_Delay(10);
      }
      SDL_CloseAudioDevice(audio_device_);
    }
    if (audio_ != Audio::kUnopened && audio_ != Audio::kNoSubsystem) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  bool Open(const QuavisWindowOptions& options, std::string* error) {
    // Ctrl-C in the terminal should stop the program as usual.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A picture this small scaled by whole steps needs no graphics driver:
    // drawn in software, the window opens in a fraction of the time and
    // memory. SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in the
    // environment still choose otherwise.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    SkipUnreachableWayland();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail("cannot open a window", error);
    video_started_ = true;
    // Without a display SDL falls back to drivers that show nothing; a window
    // nobody can see would wait for keys forever.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy") &&
        !(asked && *asked)) {
      if (error) *error = "cannot open a window: no display (DISPLAY is not set)";
      return false;
    }

    int scale = std::max(1, options.scale);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      while (scale > 1 && (screen_w_ * scale > usable.w || screen_h_ * scale > usable.h)) --scale;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const std::string title = options.title && *options.title ? options.title : "quavis";
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               screen_w_ * scale, screen_h_ * scale, flags);
    if (!window_) return Fail("cannot open a window", error);
    SDL_SetWindowMinimumSize(window_, screen_w_ / 2, screen_h_ / 2);

    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return Fail("cannot draw in the window", error);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 screen_w_, screen_h_);
    if (!texture_) return Fail("cannot draw in the window", error);
    Clear();
    SDL_StartTextInput();
    return true;
  }

  void Present(const uint8_t* src) {
    Pump();
    if (closed_) return;
    void* pixels;
    int pitch;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < screen_h_; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
      for (int x = 0; x < screen_w_; ++x) row[x] = argb_[*src++ & 15];
    }
    SDL_UnlockTexture(texture_);
    has_frame_ = true;
    // With keys typed ahead the program moves on at once: the screen is
    // drawn when it waits for the next key that has not come yet.
    if (pending_.empty()) {
      Redraw();
    } else {
      needs_redraw_ = true;
    }
  }

  InputEvent NextKey(double timeout_s) {
    Pump();
    const double deadline = Now() + timeout_s;
    while (pending_.empty() && !closed_) {
      double left = -1;
      if (timeout_s >= 0) {
        left = deadline - Now();
        if (left <= 0) return Timeout();
      }
      WaitAndPump(left);
    }
    // A closed window ends the input before any key still queued.
    if (closed_) return End(0);
    const InputEvent ev = pending_.front();
    pending_.pop_front();
    return ev;
  }

  double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

  // Waits while keeping the window responsive.
  void Sleep(double seconds) {
    const double deadline = Now() + seconds;
    Pump();
    for (double left = seconds; left > 0; left = deadline - Now()) WaitAndPump(left);
  }

  void Tone() {
    if (audio_ == Audio::kUnopened) OpenAudio();
    if (audio_ != Audio::kOpen) return;
    const auto max_bytes = static_cast<Uint32>(kToneRate * kMaxQueuedSeconds) * 2;
    while (SDL_GetQueuedAudioSize(audio_device_) > max_bytes) Sleep(0.01);
    SDL_QueueAudio(audio_device_, tone_.data(), static_cast<Uint32>(tone_.size() * 2));
  }

  size_t PendingKeys(KeyEvent* out, size_t max) const {
    // A click not yet read stays with this program: it was on its screen.
    size_t n = 0;
    for (const InputEvent& ev : pending_) {
      if (ev.kind != kQuavisWindowKey) continue;
      if (n < max) out[n] = ev.key;
      ++n;
    }
    return n;
  }

 private:
  enum class Audio { kUnopened, kOpen, kNoDevice, kNoSubsystem };

  static bool Fail(const char* what, std::string* error) {
    if (error) *error = std::string(what) + ": " + SDL_GetError();
    return false;
  }

  void Clear() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
  }

  void Redraw() {
    int w, h;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
    const ScreenRect fit = FitScreen(w, h, screen_w_, screen_h_);
    const SDL_Rect dest{fit.x, fit.y, fit.w, fit.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
    needs_redraw_ = false;
  }

  void ToggleFullscreen() {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    needs_redraw_ = true;
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESTORED) {
          needs_redraw_ = true;
        }
        break;
      case SDL_TEXTINPUT:
        // The programs read code page 437 bytes; a character beyond ASCII is
        // a keystroke without one.
        for (const char* p = e.text.text; *p; ++p) {
          const auto b = static_cast<unsigned char>(*p);
          if (b >= 32 && b < 127) Push(KeyEvent{*p, false});
          if (b >= 0xC0) Push(KeyEvent{0, false});
        }
        break;
      case SDL_KEYDOWN:
        HandleKey(e.key);
        break;
      case SDL_MOUSEBUTTONDOWN:
        // A touch screen's taps come as the left button too.
        if (e.button.button == SDL_BUTTON_LEFT) HandleClick(e.button.x, e.button.y);
        break;
      default:
        break;
    }
  }

  void HandleKey(const SDL_KeyboardEvent& key) {
    switch (key.keysym.sym) {
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        Push(KeyEvent{'\r', false});
        break;
      case SDLK_BACKSPACE:
        Push(KeyEvent{'\b', false});
        break;
      case SDLK_ESCAPE:
        Push(KeyEvent{27, false});
        break;
      case SDLK_TAB:
        Push(KeyEvent{'\t', false});
        break;
      case SDLK_LSHIFT:
      case SDLK_RSHIFT:
      case SDLK_LALT:
      case SDLK_RALT:
      case SDLK_LCTRL:
      case SDLK_RCTRL:
      case SDLK_LGUI:
      case SDLK_RGUI:
      case SDLK_MODE:
      case SDLK_CAPSLOCK:
      case SDLK_NUMLOCKCLEAR:
      case SDLK_SCROLLLOCK:
        if (!key.repeat) Push(KeyEvent{0, true});
        break;
      case SDLK_F11:
        if (!key.repeat) ToggleFullscreen();
        break;
      default:
        if (const auto ev = KeyWithoutText(key.keysym)) Push(*ev);
        break;
    }
  }

  // The keystroke of a key press that brings no text input: Ctrl with a
  // letter its control character, any other such key one without a
  // character. Keys that type text wait for it.
  static std::optional<KeyEvent> KeyWithoutText(const SDL_Keysym& k) {
    const bool ctrl = (k.mod & KMOD_CTRL) && !(k.mod & KMOD_ALT);
    if (k.sym >= 'a' && k.sym <= 'z' && ctrl)
      return KeyEvent{static_cast<char>(k.sym - 'a' + 1), false};
    if (k.sym >= ' ' && k.sym < 127) return std::nullopt;
    if (k.sym >= 128 && !(k.sym & SDLK_SCANCODE_MASK)) return std::nullopt;  // text beyond ASCII
    switch (k.sym) {
      case SDLK_KP_DIVIDE:
      case SDLK_KP_MULTIPLY:
      case SDLK_KP_MINUS:
      case SDLK_KP_PLUS:
      case SDLK_KP_EQUALS:
        return std::nullopt;
      case SDLK_KP_0:
      case SDLK_KP_1:
      case SDLK_KP_2:
      case SDLK_KP_3:
      case SDLK_KP_4:
      case SDLK_KP_5:
      case SDLK_KP_6:
      case SDLK_KP_7:
      case SDLK_KP_8:
      case SDLK_KP_9:
      case SDLK_KP_PERIOD:
        if (k.mod & KMOD_NUM) return std::nullopt;
        break;
      default:
        break;
    }
    return KeyEvent{0, false};
  }

  void Push(KeyEvent key) { pending_.push_back(Key(key)); }

  // A click at a point of the window (in the window's units, which a high
  // density display makes smaller than its pixels), as a pixel of the screen.
  void HandleClick(int wx, int wy) {
    int ww, wh, w, h;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (ww <= 0 || wh <= 0 || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
    const ScreenRect fit = FitScreen(w, h, screen_w_, screen_h_);
    const long px = static_cast<long>(wx) * w / ww - fit.x;
    const long py = static_cast<long>(wy) * h / wh - fit.y;
    if (px < 0 || py < 0 || px >= fit.w || py >= fit.h) return;
    pending_.push_back(
        Point(static_cast<int>(px * screen_w_ / fit.w), static_cast<int>(py * screen_h_ / fit.h)));
  }

  // Handles every event that has arrived.
  void Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
    if (needs_redraw_ && has_frame_ && !closed_ && pending_.empty()) Redraw();
  }

  // Waits up to seconds (negative: no limit) for an event, then pumps.
  void WaitAndPump(double seconds) {
    SDL_Event e;
    const bool got =
        seconds < 0
            ? SDL_WaitEvent(&e)
            : SDL_WaitEventTimeout(&e, std::max(1, static_cast<int>(std::ceil(seconds * 1000))));
    if (got) Handle(e);
    Pump();
  }

  void OpenAudio() {
    audio_ = Audio::kNoSubsystem;
    if (!SoundOutputMayExist()) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = kToneRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio_device_ == 0) {
      audio_ = Audio::kNoDevice;
      return;
    }
    const int sound = static_cast<int>(kToneRate * kToneSeconds);
    const int gap = static_cast<int>(kToneRate * kToneGapSeconds);
    tone_.assign(sound + gap, 0);
    for (int i = 0; i < sound; ++i) {
      tone_[i] = (static_cast<long>(i) * kToneHz * 2 / kToneRate) % 2 ? -3000 : 3000;
    }
    SDL_PauseAudioDevice(audio_device_, 0);
    audio_ = Audio::kOpen;
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool video_started_ = false;
  bool has_frame_ = false;
  bool needs_redraw_ = false;
  bool closed_ = false;
  std::array<uint32_t, 16> argb_{};
  const int screen_w_, screen_h_;
  std::deque<InputEvent> pending_;
  std::chrono::steady_clock::time_point start_;
  Audio audio_ = Audio::kUnopened;
  SDL_AudioDeviceID audio_device_ = 0;
  std::vector<int16_t> tone_;
};

void CopyError(const std::string& message, char* error, size_t size) {
  if (size == 0) return;
  const size_t n = std::min(message.size(), size - 1);
  std::copy(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(n), error);
  error[n] = '\0';
}

SdlWindow* Self(QuavisWindow* w) { return reinterpret_cast<SdlWindow*>(w); }
const SdlWindow* Self(const QuavisWindow* w) { return reinterpret_cast<const SdlWindow*>(w); }

// Each entry catches what the C++ inside may throw: nothing crosses.
QuavisWindow* Open(const QuavisWindowOptions* options, char* error, size_t error_size) {
  try {
    auto window = std::make_unique<SdlWindow>(*options);
    std::string why;
    if (!window->Open(*options, &why)) {
      CopyError(why, error, error_size);
      return nullptr;
    }
    return reinterpret_cast<QuavisWindow*>(window.release());
  } catch (const std::exception& e) {
    CopyError(std::string("cannot open a window: ") + e.what(), error, error_size);
  } catch (...) {
    CopyError("cannot open a window", error, error_size);
  }
  return nullptr;
}

void Close(QuavisWindow* window) {
  try {
    delete Self(window);
  } catch (...) {
  }
}

void Present(QuavisWindow* window, const uint8_t* pixels) {
  try {
    Self(window)->Present(pixels);
  } catch (...) {
  }
}

// A failure inside (out of memory) ends the input, as a closed window does.
QuavisWindowInput NextKey(QuavisWindow* window, double timeout_s) {
  try {
    return Self(window)->NextKey(timeout_s);
  } catch (...) {
    return End(1);
  }
}

double Now(QuavisWindow* window) { return Self(window)->Now(); }

void Tone(QuavisWindow* window) {
  try {
    Self(window)->Tone();
  } catch (...) {
  }
}

size_t PendingKeys(const QuavisWindow* window, QuavisWindowKey* out, size_t max) {
  return Self(window)->PendingKeys(out, max);
}

constexpr QuavisWindowApi kApi = {QUAVIS_WINDOW_ABI, Open, Close, Present,
                                  NextKey,           Now,  Tone,  PendingKeys};

}  // namespace
}  // namespace quavis

extern "C" __attribute__((visibility("default"))) const QuavisWindowApi* quavis_window_api() {
  return &quavis::kApi;
}
