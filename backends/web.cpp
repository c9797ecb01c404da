#include "backends/web.h"

#include <emscripten.h>

#include <algorithm>

#include "common/raster.h"

namespace quavis {

namespace {

// The page answers with a character code, kModifierOnly for a lone Shift or
// Alt, kPoint plus y * 640 + x for a tap on pixel (x, y) of the screen, or
// -1 when the time ran out.
constexpr int kModifierOnly = 256;
constexpr int kPoint = 0x10000;

EM_ASYNC_JS(int, PageWaitKey, (double timeout_ms),
            { return await quavisPage.waitKey(timeout_ms); });

EM_JS(void, PageShow, (const uint8_t* rgba, int width, int height),
      { quavisPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });

EM_JS(void, PageTone, (), { quavisPage.tone(); });

EM_JS(void, PageNotice, (const char* text), { quavisPage.notice(UTF8ToString(text)); });

// The palette as the canvas's bytes: R, G, B, A in memory order.
uint32_t CanvasColour(uint32_t rgb) {
  return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace

WebBackend::WebBackend(std::vector<KeyEvent> script, std::function<void()> before_wait)
    : script_(std::move(script)),
      before_wait_(std::move(before_wait)),
      rgba_(static_cast<size_t>(Frame::kWidth) * Frame::kHeight) {}

void WebBackend::Present(const Frame& frame) {
  // Pauses show the screen again and again; the canvas keeps what it has.
  if (std::equal(frame.pixels.begin(), frame.pixels.end(), shown_.begin(), shown_.end())) return;
  shown_.assign(frame.pixels.begin(), frame.pixels.end());
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = CanvasColour(kPalette[static_cast<size_t>(i)]);
  for (size_t i = 0; i < rgba_.size(); ++i) rgba_[i] = colours[frame.pixels[i] & 15];
  PageShow(reinterpret_cast<const uint8_t*>(rgba_.data()), Frame::kWidth, Frame::kHeight);
}

// The page never runs out of input: a person can always type.
InputEvent WebBackend::NextKey(double timeout_s) {
  if (next_ < script_.size()) return InputEvent::Key(script_[next_++]);
  if (before_wait_ && timeout_s < 0) before_wait_();
  const int code = PageWaitKey(timeout_s < 0 ? -1.0 : timeout_s * 1000);
  if (code < 0) return InputEvent::Timeout();
  if (code == kModifierOnly) return InputEvent::Key({0, true});
  if (code >= kPoint) {
    return InputEvent::Point((code - kPoint) % Frame::kWidth, (code - kPoint) / Frame::kWidth);
  }
  return InputEvent::Key({static_cast<char>(code), false});
}

double WebBackend::Now() { return emscripten_get_now() / 1000; }

void WebBackend::Tone() { PageTone(); }

std::vector<KeyEvent> WebBackend::RemainingKeys() const {
  return {script_.begin() + static_cast<std::ptrdiff_t>(next_), script_.end()};
}

bool WebBackend::DropScript() {
  const bool dropped = Scripted();
  next_ = script_.size();
  return dropped;
}

void ShowPageNotice(const std::string& text) { PageNotice(text.c_str()); }

}  // namespace quavis
