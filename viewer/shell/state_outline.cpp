#include "viewer/shell/state_outline.h"

#include "common/console.h"

namespace quavis {

namespace {
constexpr int kOutlineColour = 3;
}  // namespace

void StateOutline1(Console& con) { DrawSegments(con, kStateOutline1, kOutlineColour); }
void StateOutline2(Console& con) { DrawSegments(con, kStateOutline2, kOutlineColour); }
void StateOutline3(Console& con) { DrawSegments(con, kStateOutline3, kOutlineColour); }
void StateOutline4(Console& con) { DrawSegments(con, kStateOutline4, kOutlineColour); }
void StateOutline5(Console& con) { DrawSegments(con, kStateOutline5, kOutlineColour); }

}  // namespace quavis
