#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace quavis {

struct EncodedFile {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
};

// An 8-bit indexed PNG of width x height pixels (one byte each, row after
// row), with the palette given as 0xRRGGBB, so a pixel's index in the file is
// its byte. Nothing for an image without pixels.
EncodedFile EncodeIndexedPng(const uint8_t* pixels, int width, int height,
                             std::span<const uint32_t> palette);

}  // namespace quavis
