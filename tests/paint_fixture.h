#pragma once

// Paints a test's fixture onto a console's screen: paint draws on a copy of
// the picture, which then goes back over the screen through the console.
#include "common/console.h"

namespace quavis::testing {

template <typename Paint>
void PaintFixture(Console& con, Paint paint) {
  Framebuffer picture = con.picture();
  paint(picture);
  con.DrawPicture(picture);
}

}  // namespace quavis::testing
