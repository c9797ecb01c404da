#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quavis {

// The LZW code stream of a GIF image of 16-colour pixels (minimum code size
// 4), packed into the format's data sub-blocks: each a length byte and up to
// 255 bytes, without the final empty block. giflib writes these as they are.
class GifLzw {
 public:
  // Appends the codes of pixels (colour numbers 0-15, nothing else) to blocks.
  void Encode(const uint8_t* pixels, size_t n, std::vector<uint8_t>& blocks);

 private:
  static constexpr int kLiteralBits = 4;
  static constexpr uint32_t kClear = 1u << kLiteralBits;
  static constexpr uint32_t kEnd = kClear + 1;
  static constexpr uint32_t kMaxCode = 4095;

  void Reset();
  void Put(uint32_t code);
  // Moves to the next code; false when the table started again instead.
  bool Advance();
  // Gives the next code to the string code + pixel.
  void Add(uint32_t code, uint32_t pixel);
  void Flush();

  // next_[code * 16 + pixel]: the code of that string and pixel, 0 if none
  // (no string has code 0 as its extension: 0 is a literal).
  std::vector<uint16_t> next_ = std::vector<uint16_t>(4096 * 16);
  // Strings of one pixel value repeated, which long runs of unchanged
  // (transparent) pixels walk through: run_of_[code] is the length of the
  // run a code stands for (0: not a run), run_code_[v * 4096 + k] the code
  // of k pixels v, run_len_[v] the longest such run in the table.
  std::vector<uint16_t> run_of_ = std::vector<uint16_t>(4096);
  std::vector<uint16_t> run_code_ = std::vector<uint16_t>(16 * 4096);
  uint16_t run_len_[16] = {};
  uint32_t hi_ = 0, overflow_ = 0;
  int width_ = 0;
  uint64_t bits_ = 0;
  int nbits_ = 0;
  std::vector<uint8_t>* out_ = nullptr;
  uint8_t block_[256] = {};
};

}  // namespace quavis
