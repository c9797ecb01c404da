/*
 * Has giflib read the whole file, then paints its images in file order onto one running canvas of
 * colour indices and stores a copy of that canvas after each. The canvas starts as index 0 and is
 * not cleared between images, so a small image only changes its own rectangle.
 */
#pragma once

// Decodes an animated GIF with giflib into the whole screen of each frame.
#include <gif_lib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quavis::testing {

struct GifFrames {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> screens;  // colour index of each pixel
  std::vector<int> delays;                    // centiseconds
  std::optional<int> loop_count;              // from the NETSCAPE block
  int full_frames = 0;                        // frames that cover the screen
  std::vector<uint32_t> palette;              // the global colour map, 0xRRGGBB
};

inline std::optional<GifFrames> DecodeGif(const std::string& path, std::string* error) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (!gif) {
    *error = GifErrorString(code);
    return std::nullopt;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    *error = GifErrorString(gif->Error);
    // The message is taken from gif first, because closing frees it.
    DGifCloseFile(gif, &code);
    return std::nullopt;
  }
  GifFrames out;
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  if (const ColorMapObject* map = gif->SColorMap) {
    for (int i = 0; i < map->ColorCount; ++i) {
      const GifColorType& c = map->Colors[i];
      out.palette.push_back(uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue);
    }
  }
  std::vector<uint8_t> screen(static_cast<size_t>(out.width) * out.height, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    // Stops one block short, since the loop count sits in the block after the identifier.
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = image.ExtensionBlocks[e];
      const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0" &&
          next.ByteCount == 3) {
        // Low byte first: bytes 44 and 1 give 44 + 256 = 300.
        out.loop_count = next.Bytes[1] | (next.Bytes[2] << 8);
      }
    }
    GraphicsControlBlock gcb{};
    // An image without a graphics control block keeps these values: delay 0 and a transparent
    // index of -1, which no byte equals.
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &gcb);
    const GifImageDesc& d = image.ImageDesc;
    if (d.Left == 0 && d.Top == 0 && d.Width == out.width && d.Height == out.height) {
      ++out.full_frames;
    }
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const uint8_t c = image.RasterBits[static_cast<size_t>(y) * d.Width + x];
        // A transparent pixel lets the earlier images show through.
        if (c == gcb.TransparentColor) continue;
        screen[static_cast<size_t>(d.Top + y) * out.width + d.Left + x] = c;
      }
    }
    out.screens.push_back(screen);
    out.delays.push_back(gcb.DelayTime);
  }
  DGifCloseFile(gif, &code);
  return out;
}

}  // namespace quavis::testing
