// The desktop icons, made from the viewer's own screen: the whole state with
// its faults (AC, then F), the land on the sea's colour, scaled down to each
// size with a box filter.
//
//   make_icons DATA_DIR OUT_DIR SIZE...   writes OUT_DIR/SIZExSIZE.png
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "backends/headless.h"
#include "common/console.h"
#include "common/host.h"
#include "common/palette.h"
#include "viewer/shell/shell.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 480;
constexpr int kMapTop = 33;  // below the frame's top line
constexpr uint8_t kBlack = 0, kSea = 3;

// A home to read from; the icon's screen starts no other program.
class IconHost final : public quavis::Host {
 public:
  explicit IconHost(fs::path home) : home_(std::move(home)) {}
  const fs::path& Home() const override { return home_; }
  std::optional<std::string> Find(std::string_view, std::string*) const override {
    return std::nullopt;
  }
  int Start(const std::string&, std::unique_ptr<quavis::Backend>) override { return 1; }

 private:
  fs::path home_;
};

using Screen = std::vector<uint8_t>;

// The viewer must have run to its end before the picture is read. The result holds one colour
// number per pixel, row after row, so pixel (x, y) stands at y * kWidth + x, the index used below
// too.
Screen Render(const fs::path& data) {
  quavis::HeadlessBackend backend("ACF");
  IconHost host(data);
  quavis::Console con(backend, host);
  quavis::ShellState state;
  quavis::RunToEnd([&] { quavis::RunViewer(con, state); });
  Screen screen(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The map area's frame is no part of the map.
      const bool frame = x == 0 || x == kWidth - 1 || y == kHeight - 1;
      // A frame pixel of another colour would count as land in LandSquare and stretch the box to
      // the screen's edges.
      screen[y * kWidth + x] = frame ? kSea : con.picture().At(x, y);
    }
  }
  return screen;
}

// The black beyond the state line (Oregon, Nevada, Arizona, Mexico) takes the
// sea's colour, so that only California stands out.
void PaintOutside(Screen& s) {
  // The fill starts at the map's top right corner, x = 638 and y = 33; column 639 is frame,
  // already sea, and would end it at once.
  std::vector<int> stack = {kMapTop * kWidth + kWidth - 2};
  while (!stack.empty()) {
    const int at = stack.back();
    stack.pop_back();
    // A pixel can be on the stack several times. Testing it when it is taken off drops the copies,
    // since the first visit has repainted it, and so the loop ends.
    if (s[at] != kBlack) continue;
    s[at] = kSea;
    const int x = at % kWidth, y = at / kWidth;
    if (x > 0) stack.push_back(at - 1);
    if (x + 1 < kWidth) stack.push_back(at + 1);
    if (y > kMapTop) stack.push_back(at - kWidth);
    if (y + 1 < kHeight) stack.push_back(at + kWidth);
  }
}

struct Box {
  int x0, y0, side;
};

// The square around the land, with a margin.
Box LandSquare(const Screen& s) {
  int x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
  for (int y = kMapTop; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Black left inside the state counts as land here, so PaintOutside has to run first.
      if (s[y * kWidth + x] == kSea) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x);
      y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  // The longer side grows by 6 percent and the square is centred on the land: x 100 to 400 and y
  // 50 to 450 give side 424 and the corner (38, 38). The square may reach past the screen's edge;
  // Colour fills that part with sea.
  const int side = std::max(x1 - x0, y1 - y0) * 106 / 100;
  return {(x0 + x1 - side) / 2, (y0 + y1 - side) / 2, side};
}

uint32_t Colour(const Screen& s, int x, int y) {
  if (x < 0 || y < kMapTop || x >= kWidth || y >= kHeight) return quavis::kPalette[kSea];
  return quavis::kPalette[s[y * kWidth + x]];
}

std::vector<uint8_t> Scale(const Screen& s, const Box& box, int size) {
  std::vector<uint8_t> rgb(static_cast<size_t>(size) * size * 3);
  for (int v = 0; v < size; ++v) {
    for (int u = 0; u < size; ++u) {
      // Each target pixel's range ends where the next begins, so no column or row is skipped: with
      // side 424 and size 128 the first columns cover 0-3, 3-6, 6-9 and 9-13, each end excluded.
      const int xa = box.x0 + u * box.side / size, xb = box.x0 + (u + 1) * box.side / size;
      const int ya = box.y0 + v * box.side / size, yb = box.y0 + (v + 1) * box.side / size;
      std::array<long, 3> sum{};
      long n = 0;
      // When size exceeds side, a range can be empty; taking at least one pixel keeps n above zero
      // for the division below.
      for (int y = ya; y < std::max(yb, ya + 1); ++y) {
        for (int x = xa; x < std::max(xb, xa + 1); ++x) {
          const uint32_t c = Colour(s, x, y);
          sum[0] += c >> 16, sum[1] += (c >> 8) & 0xff, sum[2] += c & 0xff;
          ++n;
        }
      }
      for (int k = 0; k < 3; ++k) rgb[(v * size + u) * 3 + k] = static_cast<uint8_t>(sum[k] / n);
    }
  }
  return rgb;
}

void Put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

void Chunk(std::string& out, const char* type, const std::string& body) {
  // The length counts the body alone, while the checksum covers type and body.
  Put32(out, static_cast<uint32_t>(body.size()));
  const std::string typed = type + body;
  out += typed;
  Put32(out, static_cast<uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

bool WritePng(const fs::path& path, const std::vector<uint8_t>& rgb, int size) {
  std::string raw;
  for (int y = 0; y < size; ++y) {
    raw += '\0';  // no filter
    raw.append(reinterpret_cast<const char*>(&rgb[y * size * 3]), size * 3);
  }
  uLongf packed_size = compressBound(raw.size());
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9) != Z_OK) {
    return false;
  }
  // compressBound gave the worst case; compress2 has put the true length in packed_size.
  packed.resize(packed_size);
  std::string header;
  Put32(header, size);
  Put32(header, size);
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", "");
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << png;
  return static_cast<bool>(f.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: make_icons DATA_DIR OUT_DIR SIZE...\n";
    return 2;
  }
  Screen screen = Render(argv[1]);
  PaintOutside(screen);
  const Box box = LandSquare(screen);
  std::error_code ec;
  fs::create_directories(argv[2], ec);
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    const fs::path out =
        fs::path(argv[2]) / (std::to_string(size) + "x" + std::to_string(size) + ".png");
    // The range test comes first, so Scale neither divides by zero nor allocates for a huge size;
    // atoi gives 0 for text that is no number.
    if (size < 1 || size > 1024 || !WritePng(out, Scale(screen, box, size), size)) {
      std::cerr << "make_icons: cannot write " << out.string() << '\n';
      return 1;
    }
  }
  return 0;
}
