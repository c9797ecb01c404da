#pragma once

// Reads a PNG back with libpng, as any image reader would.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quavis::testing {

struct DecodedPng {
  bool ok = false;
  std::string error;
  uint32_t width = 0, height = 0;
  int bit_depth = 0, colour_type = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB
  std::vector<uint8_t> pixels;    // one byte a pixel, rows in order, as stored
};

inline DecodedPng DecodePng(const std::string& path) {
  DecodedPng d;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    d.error = "cannot open " + path;
    return d;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::fclose(f);
    d.error = "libpng could not start";
    return d;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    d.error = "libpng refused the file";
    return d;
  }
  png_init_io(png, f);
  // No transformations: the indices exactly as the file holds them. Checking
  // every CRC and the zlib stream is libpng's default.
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  d.width = png_get_image_width(png, info);
  d.height = png_get_image_height(png, info);
  d.bit_depth = png_get_bit_depth(png, info);
  d.colour_type = png_get_color_type(png, info);
  png_colorp plte = nullptr;
  int n = 0;
  if (png_get_PLTE(png, info, &plte, &n) != 0) {
    for (int i = 0; i < n; ++i) {
      d.palette.push_back((uint32_t{plte[i].red} << 16) | (uint32_t{plte[i].green} << 8) |
                          plte[i].blue);
    }
  }
  if (d.bit_depth == 8 && d.colour_type == PNG_COLOR_TYPE_PALETTE) {
    png_bytepp rows = png_get_rows(png, info);
    for (uint32_t y = 0; y < d.height; ++y)
      d.pixels.insert(d.pixels.end(), rows[y], rows[y] + d.width);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  d.ok = true;
  return d;
}

}  // namespace quavis::testing
