#include "image/png.h"

#include <zlib.h>

#include <array>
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

// Deflate with the fixed Huffman codes and no match but the byte before,
// repeated: a screen is long runs of one colour, and this coder takes a
// fraction of zlib's time for a file a few kilobytes larger.
class RunLengthDeflater {
 public:
  explicit RunLengthDeflater(uint8_t* out) : out_(out), t_(Tables()) {}

  void Begin() {
    *out_++ = 0x78;  // deflate, 32 KB window
    *out_++ = 0x01;
    Put(0b011, 3);  // the final block, fixed codes
  }

  // The next n bytes of the data; a run goes on across calls.
  void Add(const uint8_t* data, size_t n) {
    size_t i = 0;
    while (i < n) {
      const uint8_t b = data[i];
      if (b != last_) {
        EndRun();
        Put(t_.literals[b].bits, t_.literals[b].length);
        Sum(b, 1);
        last_ = b;
        ++i;
        continue;
      }
      // Eight bytes at a time through the run.
      const uint64_t eight = 0x0101010101010101ull * b;
      size_t j = i;
      while (j + 8 <= n) {
        uint64_t word;
        std::memcpy(&word, data + j, 8);
        if (word != eight) break;
        j += 8;
      }
      while (j < n && data[j] == b) ++j;
      run_ += j - i;
      Sum(b, j - i);
      i = j;
    }
  }

  // Returns the end of the stream, its Adler-32 included.
  uint8_t* Finish() {
    EndRun();
    Put(t_.end_of_block.bits, t_.end_of_block.length);
    if (filled_ > 0) *out_++ = static_cast<uint8_t>(acc_);
    return Put32(out_, static_cast<uint32_t>(sum_b_ << 16 | sum_a_));
  }

  // The largest stream n bytes can give: at most 9 bits a byte, and the frame.
  static size_t Bound(size_t n) { return n + n / 8 + 16; }

 private:
  struct Code {
    uint32_t bits = 0;  // in stream order, first bit lowest
    int length = 0;
  };
  struct CodeTables {
    std::array<Code, 256> literals;
    std::array<Code, 259> runs;  // length code, its extra bits and distance 1
    Code end_of_block;
  };

  static uint32_t Reversed(uint32_t code, int length) {
    uint32_t r = 0;
    for (int k = 0; k < length; ++k) r |= ((code >> k) & 1u) << (length - 1 - k);
    return r;
  }
  // The fixed literal/length code of a symbol 0-287.
  static Code Fixed(int symbol) {
    if (symbol < 144) return {Reversed(0x30 + symbol, 8), 8};
    if (symbol < 256) return {Reversed(0x190 + symbol - 144, 9), 9};
    if (symbol < 280) return {Reversed(symbol - 256, 7), 7};
    return {Reversed(0xC0 + symbol - 280, 8), 8};
  }
  static const CodeTables& Tables() {
    static const CodeTables tables = [] {
      CodeTables t;
      for (int b = 0; b < 256; ++b) t.literals[b] = Fixed(b);
      t.end_of_block = Fixed(256);
      // Length symbols 257-285: base lengths and their extra bits.
      static constexpr int kBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                        15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                        67, 83, 99, 115, 131, 163, 195, 227, 258};
      static constexpr int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
      for (int len = 3; len <= 258; ++len) {
        int k = 28;
        while (kBase[k] > len) --k;
        Code c = Fixed(257 + k);
        c.bits |= static_cast<uint32_t>(len - kBase[k]) << c.length;
        c.length += kExtra[k];
        c.length += 5;  // distance code 0 (distance 1): five zero bits
        t.runs[len] = c;
      }
      return t;
    }();
    return tables;
  }

  // Adler-32 of n bytes b in closed form: its sum a grows by n * b, and its
  // sum of sums by n * a + b * n * (n + 1) / 2, so a run costs one step.
  void Sum(uint64_t b, uint64_t n) {
    constexpr uint64_t kBase = 65521;
    sum_b_ = (sum_b_ + n % kBase * sum_a_ + b * (n * (n + 1) / 2 % kBase)) % kBase;
    sum_a_ = (sum_a_ + n % kBase * b) % kBase;
  }

  void Put(uint32_t bits, int length) {
    acc_ |= static_cast<uint64_t>(bits) << filled_;
    filled_ += length;
    while (filled_ >= 8) {
      *out_++ = static_cast<uint8_t>(acc_);
      acc_ >>= 8;
      filled_ -= 8;
    }
  }
  // The bytes repeating the last one so far: matches at distance 1 of at
  // most 258 bytes, and literals for a rest under 3.
  void EndRun() {
    for (; run_ >= 258; run_ -= 258) Put(t_.runs[258].bits, t_.runs[258].length);
    if (run_ >= 3) {
      Put(t_.runs[run_].bits, t_.runs[run_].length);
    } else {
      for (; run_ > 0; --run_) Put(t_.literals[last_].bits, t_.literals[last_].length);
    }
    run_ = 0;
  }

  uint8_t* out_;
  const CodeTables& t_;
  uint64_t acc_ = 0;
  int filled_ = 0;
  int last_ = -1;  // the byte before, -1 at the start
  size_t run_ = 0;
  uint64_t sum_a_ = 1, sum_b_ = 0;  // the Adler-32 sums
};

}  // namespace

EncodedFile EncodeIndexedPng(const uint8_t* pixels, int width, int height,
                             std::span<const uint32_t> palette) {
  if (width <= 0 || height <= 0) return {};
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  const size_t raw_size = h * (w + 1);  // each row after its filter byte
  constexpr size_t kChunkFrame = 12;
  const size_t capacity = 8 + (kChunkFrame + 13) + (kChunkFrame + 3 * palette.size()) +
                          (kChunkFrame + RunLengthDeflater::Bound(raw_size)) + kChunkFrame;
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

  RunLengthDeflater deflater(p + 8);
  deflater.Begin();
  static constexpr uint8_t kNoFilter = 0;
  for (size_t y = 0; y < h; ++y) {
    deflater.Add(&kNoFilter, 1);
    deflater.Add(pixels + y * w, w);
  }
  const uint8_t* end = deflater.Finish();
  p = CloseChunk(p, "IDAT", static_cast<size_t>(end - (p + 8)));
  p = CloseChunk(p, "IEND", 0);
  file.size = static_cast<size_t>(p - file.bytes.get());
  return file;
}

}  // namespace quavis
