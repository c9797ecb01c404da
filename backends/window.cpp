/*
 * Opens a window through a shared module found at run time and wraps it as a Backend. OpenWindow
 * has LoadModule find the module, check its version and return its function table, then passes the
 * options over as plain C data. The resulting ModuleBackend forwards each call through that table
 * and converts keys and events between the two sides.
 */
#include "backends/window.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "backends/window_abi.h"
#include "common/palette.h"

#ifndef QUAVIS_MODULE_FROM_BIN
// Relative to the program's own directory: from /usr/bin the default gives /usr/lib/quavis. A
// build may define another.
#define QUAVIS_MODULE_FROM_BIN "../lib/quavis"
#endif

namespace quavis {
namespace {

namespace fs = std::filesystem;

// The window module seen through the Backend interface.
class ModuleBackend final : public Backend {
 public:
  ModuleBackend(const QuavisWindowApi* api, QuavisWindow* window) : api_(api), window_(window) {}
  ~ModuleBackend() override { api_->close(window_); }
  // The object owns the window and closes it when destroyed; a copy would close it a second time.
  ModuleBackend(const ModuleBackend&) = delete;
  ModuleBackend& operator=(const ModuleBackend&) = delete;

  void Present(const Frame& frame) override { api_->present(window_, frame.pixels.data()); }

  InputEvent NextKey(double timeout_s) override {
    const QuavisWindowInput in = api_->next_key(window_, timeout_s);
    switch (in.kind) {
      case kQuavisWindowKey:
        return InputEvent::Key({in.key.ch, in.key.modifier_only != 0});
      case kQuavisWindowEnd:
        return InputEvent::End(in.status);
      case kQuavisWindowPoint:
        return InputEvent::Point(in.x, in.y);
      default:
        return InputEvent::Timeout();
    }
  }

  double Now() override { return api_->now(window_); }
  void Tone() override { api_->tone(window_); }

  std::vector<KeyEvent> RemainingKeys() const override {
    // The first call, with no buffer, only counts the keys; the second fills the buffer, and the
    // vector takes the count it returns.
    std::vector<QuavisWindowKey> keys(api_->pending_keys(window_, nullptr, 0));
    keys.resize(api_->pending_keys(window_, keys.data(), keys.size()));
    std::vector<KeyEvent> events;
    for (const QuavisWindowKey& k : keys) events.push_back({k.ch, k.modifier_only != 0});
    return events;
  }

  bool Scripted() const override { return false; }

 private:
  const QuavisWindowApi* api_;
  QuavisWindow* window_;
};

// The module's table; nothing, with the reason, when there is none to load.
// The module stays loaded until the program ends: SDL leaves handlers behind.
const QuavisWindowApi* LoadModule(std::string* error) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, the current directory stands in for the program's.
  const fs::path dir = ec ? fs::path(".") : self.parent_path();
  // Beside the program in a build tree; installed, where the install put it
  // relative to bin/, so that any prefix or staging root works unchanged.
  const fs::path installed = (dir / QUAVIS_MODULE_FROM_BIN).lexically_normal();
  // The first file that exists decides: if it does not load or has another version, the second
  // place is not tried.
  for (const fs::path& file : {dir / kWindowModule, installed / kWindowModule}) {
    if (!fs::exists(file, ec)) continue;
    // RTLD_NOW resolves the functions at once, so a missing library or symbol is reported here and
    // not in the middle of a run.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      *error = "cannot open a window: the window module " + file.string() +
               " does not load: " + ::dlerror();
      return nullptr;
    }
    const auto entry = reinterpret_cast<QuavisWindowEntry>(::dlsym(handle, QUAVIS_WINDOW_ENTRY));
    const QuavisWindowApi* api = entry ? entry() : nullptr;
    // The version is checked before any function in the table is used, as another version may lay
    // the table out differently.
    if (!api || api->abi != QUAVIS_WINDOW_ABI) {
      *error =
          "cannot open a window: the window module " + file.string() + " is of another version";
      return nullptr;
    }
    return api;
  }
  *error = std::string("cannot open a window: the window module ") + kWindowModule +
           " is missing (looked in " + dir.string() + " and " + installed.string() + ")";
  return nullptr;
}

}  // namespace

std::unique_ptr<Backend> OpenWindow(const WindowOptions& options, std::string* error) {
  // Collected locally because the caller may pass a null error.
  std::string why;
  const QuavisWindowApi* api = LoadModule(&why);
  if (api) {
    std::vector<QuavisWindowKey> keys;
    for (const KeyEvent& k : options.initial_keys) {
      keys.push_back({k.ch, static_cast<uint8_t>(k.modifier_only)});
    }
    // Holds pointers into options, kPalette and keys, which all stay alive until open has
    // returned.
    const QuavisWindowOptions o{
        Frame::kWidth,         Frame::kHeight,  options.scale, options.fullscreen ? 1 : 0,
        options.title.c_str(), kPalette.data(), keys.data(),   keys.size()};
    char message[512] = "";
    if (QuavisWindow* window = api->open(&o, message, sizeof message)) {
      return std::make_unique<ModuleBackend>(api, window);
    }
    why = message;
  }
  if (error) *error = why;
  return nullptr;
}

}  // namespace quavis
