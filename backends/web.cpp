#include "backends/web.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>

#include "common/raster.h"

namespace quavis {

namespace {

// The page answers with a character code, kModifierOnly for a lone Shift or
// Alt, kPoint plus y * 640 + x for a tap on pixel (x, y) of the screen,
// kPageJob, or -1 when the time ran out.
constexpr int kModifierOnly = 256;
constexpr int kPoint = 0x10000;
constexpr int kPageJob = -2;  // the page has a job for the program (OnPageJob)

EM_ASYNC_JS(int, PageWaitKey, (double timeout_ms),
            { return await quavisPage.waitKey(timeout_ms); });

// Rows first to first + rows - 1 of the canvas, from rgba on.
EM_JS(void, PageShow, (const uint8_t* rgba, int width, int first, int rows),
      { quavisPage.show(HEAPU8.subarray(rgba, rgba + width * rows * 4), width, first, rows); });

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

namespace {

// Whether two rows of colour numbers are the same, eight pixels at a time
// (the page's memcmp goes a byte at a time).
bool SameRow(const uint8_t* a, const uint8_t* b) {
  for (int x = 0; x < Frame::kWidth; x += 8) {
    uint64_t u, v;
    std::memcpy(&u, a + x, 8);
    std::memcpy(&v, b + x, 8);
    if (u != v) return false;
  }
  return true;
}

}  // namespace

void WebBackend::Present(const Frame& frame) {
  // Pauses show the screen again and again, and an event changes a few
  // rows: the canvas gets each run of changed rows.
  constexpr int w = Frame::kWidth, h = Frame::kHeight;
  const uint8_t* px = frame.pixels.data();
  const bool all = shown_.size() != frame.pixels.size();
  if (all) shown_.resize(frame.pixels.size());
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = CanvasColour(kPalette[static_cast<size_t>(i)]);
  for (int y = 0; y < h;) {
    if (!all && SameRow(px + y * w, shown_.data() + y * w)) {
      ++y;
      continue;
    }
    const int first = y;
    while (y < h && (all || !SameRow(px + y * w, shown_.data() + y * w))) ++y;
    const size_t from = static_cast<size_t>(first) * w, to = static_cast<size_t>(y) * w;
    std::memcpy(shown_.data() + from, px + from, to - from);
    for (size_t i = from; i < to; ++i) rgba_[i] = colours[px[i] & 15];
    PageShow(reinterpret_cast<const uint8_t*>(rgba_.data() + from), w, first, y - first);
  }
}

// The page never runs out of input: a person can always type.
InputEvent WebBackend::NextKey(double timeout_s) {
  if (next_ < script_.size()) return InputEvent::Key(script_[next_++]);
  if (before_wait_ && timeout_s < 0) before_wait_();
  const double until = Now() + timeout_s;
  int code;
  for (;;) {
    const double left = timeout_s < 0 ? -1.0 : std::max(0.0, until - Now()) * 1000;
    code = PageWaitKey(left);
    if (code != kPageJob) break;
    if (page_job_) page_job_();
    if (timeout_s >= 0 && Now() >= until) return InputEvent::Timeout();
  }
  if (code < 0) {
    // The page's timer ran out, so that much time has passed, though its
    // clock, coarsened, may read a little less: a pause would otherwise
    // wait once more for the rest.
    if (timeout_s > 0) clock_floor_ = std::max(clock_floor_, until);
    return InputEvent::Timeout();
  }
  if (code == kModifierOnly) return InputEvent::Key({0, true});
  if (code >= kPoint) {
    return InputEvent::Point((code - kPoint) % Frame::kWidth, (code - kPoint) / Frame::kWidth);
  }
  return InputEvent::Key({static_cast<char>(code), false});
}

double WebBackend::Now() { return std::max(emscripten_get_now() / 1000, clock_floor_); }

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
