// The PNG coder, read back by libpng, over pictures that stress its runs.
#include "image/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/raster.h"
#include "tests/png_decode.h"
#include "tests/scratch_dir.h"

namespace quavis::testing {
namespace {

// The pixels are palette indices, one byte each, row after row, and there must be width times
// height of them.
struct Picture {
  std::string name;
  int width, height;
  std::vector<uint8_t> pixels;
};

std::vector<Picture> Pictures() {
  std::vector<Picture> out;
  out.push_back({"black screen", 640, 480, std::vector<uint8_t>(640 * 480, 0)});
  out.push_back({"white screen", 640, 480, std::vector<uint8_t>(640 * 480, 15)});
  // The seed is fixed and the sequence of mt19937 is set by the standard, so each run encodes the
  // same noise.
  std::mt19937 random(14);
  Picture noise{"noise", 640, 480, {}};
  for (int i = 0; i < 640 * 480; ++i) noise.pixels.push_back(static_cast<uint8_t>(random() % 16));
  out.push_back(noise);
  // Runs of every length around the coder's limits, in turn with single pixels.
  Picture runs{"runs of 1 to 600", 997, 61, {}};
  for (int len = 1; runs.pixels.size() < 997u * 61; ++len) {
    // The first run is two pixels of 1 followed by a single 8, the next is three of 2 and a single
    // 9. The single pixel differs from the runs on both sides, so neighbouring runs never merge.
    runs.pixels.insert(runs.pixels.end(), static_cast<size_t>(len % 600 + 1),
                       static_cast<uint8_t>(len % 16));
    runs.pixels.push_back(static_cast<uint8_t>((len + 7) % 16));
  }
  // The loop stops only after the picture is full, so the surplus is cut to leave exactly width
  // times height.
  runs.pixels.resize(997u * 61);
  out.push_back(runs);
  out.push_back({"one pixel", 1, 1, {9}});
  out.push_back({"one column", 1, 300, std::vector<uint8_t>(300, 0)});
  return out;
}

TEST(Png, EveryPictureDecodesToItsIndicesAndThePalette) {
  ScratchDir dir;
  for (const Picture& p : Pictures()) {
    const EncodedFile png = EncodeIndexedPng(p.pixels.data(), p.width, p.height, kPalette);
    ASSERT_TRUE(png.bytes) << p.name;
    const auto file = dir / "p.png";
    // The size is passed along because PNG data holds zero bytes, at which a plain C string would
    // end.
    WriteBytes(file, std::string_view(reinterpret_cast<const char*>(png.bytes.get()), png.size));
    const DecodedPng d = DecodePng(file.string());
    ASSERT_TRUE(d.ok) << p.name << ": " << d.error;
    EXPECT_EQ(d.width, static_cast<uint32_t>(p.width)) << p.name;
    EXPECT_EQ(d.height, static_cast<uint32_t>(p.height)) << p.name;
    EXPECT_EQ(d.palette, std::vector<uint32_t>(kPalette.begin(), kPalette.end())) << p.name;
    EXPECT_EQ(d.pixels, p.pixels) << p.name;
  }
}

TEST(Png, AScreenOfOneColourIsSmall) {
  const std::vector<uint8_t> black(640 * 480, 0);
  const EncodedFile png = EncodeIndexedPng(black.data(), 640, 480, kPalette);
  // The screen is 307200 bytes of indices, so the limit can be met only if the long runs are
  // really compressed.
  EXPECT_LT(png.size, 4000u);
}

}  // namespace
}  // namespace quavis::testing
