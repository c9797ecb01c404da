#include "common/png.h"

#include <zlib.h>

#include <cstring>

namespace quavis {

namespace {

uint8_t* Put32(uint8_t* p, uint32_t x) {
  p[0] = static_cast<uint8_t>(x >> 24);
  p[1] = static_cast<uint8_t>(x >> 16);
  p[2] = static_cast<uint8_t>(x >> 8);
  p[3] = static_cast<uint8_t>(x);
  return p + 4;
}

// Writes the chunk's length, type and CRC around a body already in place
// at start + 8; returns the end of the chunk.
uint8_t* CloseChunk(uint8_t* start, const char* type, size_t body) {
  Put32(start, static_cast<uint32_t>(body));
  std::memcpy(start + 4, type, 4);
  const uLong crc = crc32(crc32(0, nullptr, 0), start + 4, static_cast<uInt>(body + 4));
  return Put32(start + 8 + body, static_cast<uint32_t>(crc));
}

}  // namespace

EncodedFile EncodeIndexedPng(const uint8_t* pixels, int width, int height,
                             std::span<const uint32_t> palette) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  if (w == 0 || h == 0) return {};
  const size_t raw_size = h * (w + 1);  // a filter byte before each row
  // Run-length matching: a screen is long runs of one colour, and it costs a
  // fifth of what searching for longer matches would, for a similar size.
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, 15, 9, Z_RLE) != Z_OK) return {};
  const size_t bound = deflateBound(&z, raw_size);
  constexpr size_t kChunkFrame = 12;
  const size_t capacity = 8 + (kChunkFrame + 13) + (kChunkFrame + 3 * palette.size()) +
                          (kChunkFrame + bound) + kChunkFrame;
  EncodedFile file{std::unique_ptr<uint8_t[]>(new uint8_t[capacity]), 0};
  uint8_t* p = file.bytes.get();
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::memcpy(p, kSignature, 8);
  p += 8;

  uint8_t* body = p + 8;
  body = Put32(body, static_cast<uint32_t>(width));
  body = Put32(body, static_cast<uint32_t>(height));
  const uint8_t ihdr_rest[5] = {8, 3, 0, 0, 0};  // 8 bits, indexed
  std::memcpy(body, ihdr_rest, 5);
  p = CloseChunk(p, "IHDR", 13);

  body = p + 8;
  for (uint32_t c : palette) {
    *body++ = static_cast<uint8_t>(c >> 16);
    *body++ = static_cast<uint8_t>(c >> 8);
    *body++ = static_cast<uint8_t>(c);
  }
  p = CloseChunk(p, "PLTE", 3 * palette.size());

  // The rows go to the compressor straight from the pixels, each after its
  // filter byte (0: none).
  z.next_out = p + 8;
  z.avail_out = static_cast<uInt>(bound);
  uint8_t filter = 0;
  bool ok = true;
  for (size_t y = 0; y < h && ok; ++y) {
    z.next_in = &filter;
    z.avail_in = 1;
    ok = deflate(&z, Z_NO_FLUSH) == Z_OK;
    z.next_in = const_cast<uint8_t*>(pixels + y * w);
    z.avail_in = static_cast<uInt>(w);
    ok =
        ok && deflate(&z, y + 1 == h ? Z_FINISH : Z_NO_FLUSH) == (y + 1 == h ? Z_STREAM_END : Z_OK);
  }
  const size_t idat = z.total_out;
  deflateEnd(&z);
  if (!ok) return {};
  p = CloseChunk(p, "IDAT", idat);
  p = CloseChunk(p, "IEND", 0);
  file.size = static_cast<size_t>(p - file.bytes.get());
  return file;
}

}  // namespace quavis
