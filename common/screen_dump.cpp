/*
 * Turns the console's screen into a byte buffer in memory, as a PNG or as plain text, and writes
 * it to a file in one go. For the PNG, Chunk frames each body with its length, type and checksum,
 * and the pixel rows pass through ZlibStored first. Failures to write come back as false, with a
 * message when the caller gave a place for one.
 */
#include "common/screen_dump.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/console.h"

namespace quavis {

namespace {

// The two inversions cancel between calls, so passing an earlier result as crc continues it over
// more data.
uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Most significant byte first, as PNG and the zlib trailer need: 640 becomes 00 00 02 80.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x >> 24));
  v.push_back(static_cast<uint8_t>(x >> 16));
  v.push_back(static_cast<uint8_t>(x >> 8));
  v.push_back(static_cast<uint8_t>(x));
}

// The length counts the body alone, while the checksum covers the four type letters as well.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  Put32(out, static_cast<uint32_t>(body.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  Put32(out, Crc32(typed.data(), typed.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks: no library needed,
// and a 300 KB screen is small enough.
std::vector<uint8_t> ZlibStored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t pos = 0;
  // A block's length has 16 bits, so 480 rows of 641 bytes, 307680 in all, make four blocks of
  // 65535 and a last one of 45540. Testing at the end gives empty input its one final block.
  do {
    const size_t len = std::min<size_t>(65535, raw.size() - pos);
    const bool last = pos + len == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<uint8_t>(len));
    z.push_back(static_cast<uint8_t>(len >> 8));
    // The format repeats the length with its bits inverted, low byte first like the length itself.
    z.push_back(static_cast<uint8_t>(~len));
    z.push_back(static_cast<uint8_t>(~len >> 8));
    z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(pos),
             raw.begin() + static_cast<ptrdiff_t>(pos + len));
    pos += len;
  } while (pos < raw.size());
  // Adler-32 of the uncompressed bytes, which closes a zlib stream.
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);
  return z;
}

bool WriteFile(const std::string& path, const void* data, size_t n, std::string* error) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (f) f.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
  if (!f) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool WritePng(const Console& console, const std::string& path, std::string* error) {
  const int w = Console::kWidth, h = Console::kHeight;
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Put32(ihdr, w);
  Put32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});  // 8-bit, indexed
  Chunk(out, "IHDR", ihdr);
  std::vector<uint8_t> plte;
  for (uint32_t c : kPalette) {
    plte.push_back(static_cast<uint8_t>(c >> 16));
    plte.push_back(static_cast<uint8_t>(c >> 8));
    plte.push_back(static_cast<uint8_t>(c));
  }
  Chunk(out, "PLTE", plte);
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(h) * (w + 1));
  const uint8_t* px = console.frame().pixels.data();
  for (int y = 0; y < h; ++y) {
    // Each PNG row starts with its filter type; 0 means the pixels follow unchanged.
    raw.push_back(0);
    raw.insert(raw.end(), px + static_cast<size_t>(y) * w, px + static_cast<size_t>(y + 1) * w);
  }
  Chunk(out, "IDAT", ZlibStored(raw));
  Chunk(out, "IEND", {});
  return WriteFile(path, out.data(), out.size(), error);
}

bool WriteText(const Console& console, const std::string& path, std::string* error) {
  std::string text;
  for (int r = 1; r <= Console::kRows; ++r) {
    text += console.RowText(r);
    text += '\n';
  }
  return WriteFile(path, text.data(), text.size(), error);
}

}  // namespace quavis
