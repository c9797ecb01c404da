#include "record/gif_lzw.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quavis {

namespace {

// How many of the n pixels from p are v.
size_t RunLength(const uint8_t* p, size_t n, uint8_t v) {
  const uint64_t all = 0x0101010101010101ull * v;
  size_t k = 0;
  while (k + 8 <= n) {
    uint64_t word;
    std::memcpy(&word, p + k, 8);
    if (const uint64_t diff = word ^ all) return k + std::countr_zero(diff) / 8;
    k += 8;
  }
  while (k < n && p[k] == v) ++k;
  return k;
}

}  // namespace

void GifLzw::Reset() {
  // Only the codes given so far have entries: a small image clears little.
  const size_t used = std::min<size_t>(hi_ + 1, 4096);
  std::fill(next_.begin(), next_.begin() + static_cast<std::ptrdiff_t>(used * 16), 0);
  std::fill(run_of_.begin(), run_of_.begin() + static_cast<std::ptrdiff_t>(used), 0);
  for (uint32_t v = 0; v < 16; ++v) {
    run_of_[v] = 1;
    run_code_[v * 4096 + 1] = static_cast<uint16_t>(v);
    run_len_[v] = 1;
  }
  hi_ = kEnd;
  width_ = kLiteralBits + 1;
  overflow_ = 1u << width_;
}

void GifLzw::Put(uint32_t code) {
  bits_ |= static_cast<uint64_t>(code) << nbits_;
  nbits_ += width_;
  while (nbits_ >= 8) {
    block_[++block_[0]] = static_cast<uint8_t>(bits_);
    bits_ >>= 8;
    nbits_ -= 8;
    if (block_[0] == 255) {
      out_->insert(out_->end(), block_, block_ + 256);
      block_[0] = 0;
    }
  }
}

// Past the table's end the decoder is told to start again.
bool GifLzw::Advance() {
  ++hi_;
  if (hi_ == overflow_ && width_ < 12) {
    ++width_;
    overflow_ <<= 1;
  }
  if (hi_ < kMaxCode) return true;
  Put(kClear);
  Reset();
  return false;
}

void GifLzw::Add(uint32_t code, uint32_t pixel) {
  if (!Advance()) return;
  next_[code * 16 + pixel] = static_cast<uint16_t>(hi_);
  const uint16_t k = run_of_[code];
  if (k != 0 && k == run_len_[pixel] && run_code_[pixel * 4096 + k] == code) {
    run_of_[hi_] = static_cast<uint16_t>(k + 1);
    run_code_[pixel * 4096 + k + 1] = static_cast<uint16_t>(hi_);
    run_len_[pixel] = static_cast<uint16_t>(k + 1);
  }
}

void GifLzw::Flush() {
  if (nbits_ > 0) {
    block_[++block_[0]] = static_cast<uint8_t>(bits_);
    bits_ = 0;
    nbits_ = 0;
  }
  if (block_[0] > 0) out_->insert(out_->end(), block_, block_ + block_[0] + 1);
  block_[0] = 0;
}

void GifLzw::Encode(const uint8_t* pixels, size_t n, std::vector<uint8_t>& blocks) {
  out_ = &blocks;
  bits_ = 0;
  nbits_ = 0;
  block_[0] = 0;
  Reset();
  Put(kClear);
  if (n > 0) {
    uint32_t code = pixels[0];
    size_t i = 1;
    while (i < n) {
      const uint32_t pixel = pixels[i];
      if (code == pixel) {
        // A string of one pixel with more of it ahead: jump along the run's
        // strings instead of looking up each pixel; the codes are the same.
        const uint8_t v = static_cast<uint8_t>(pixel);
        size_t left = RunLength(pixels + i, n - i, v);
        i += left;
        for (;;) {
          const size_t length = std::min<size_t>(run_len_[v], 1 + left);
          code = run_code_[v * 4096 + length];
          left -= length - 1;
          if (left == 0) break;
          Put(code);
          Add(code, v);
          code = v;
          --left;
        }
        continue;
      }
      const uint16_t next = next_[code * 16 + pixel];
      ++i;
      if (next != 0) {
        code = next;
        continue;
      }
      Put(code);
      Add(code, pixel);
      code = pixel;
    }
    Put(code);
    Advance();  // as the decoder does after the last code
  }
  Put(kEnd);
  Flush();
}

}  // namespace quavis
