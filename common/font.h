#pragma once

namespace quavis {

// The 8x16 text font in code page 437 order: 16 rows per glyph, row 0 first,
// bit 7 the leftmost pixel.
extern const unsigned char kFont8x16[256][16];

}  // namespace quavis
