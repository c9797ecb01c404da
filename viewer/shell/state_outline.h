#pragma once

#include <span>

#include "common/geometry.h"

namespace quavis {

class Console;

// The state outline in five pieces, drawn in this order. Piece 1 holds the
// ten Channel Islands rings and the coast from the Oregon corner; pieces 1 to
// 5 together hold the mainland ring, each piece starting where the one before
// ends: down the coast and round the Bay, then the Mexican border, the
// Colorado River, the Nevada and Oregon lines back to the Oregon corner.
extern const SegmentTable kStateOutline1;
extern const SegmentTable kStateOutline2;
extern const SegmentTable kStateOutline3;
extern const SegmentTable kStateOutline4;
extern const SegmentTable kStateOutline5;

// The outline's registry, in drawing order: each piece with its operation's
// name and its colour, cyan (3), for drawing and the GeoJSON export alike.
std::span<const NamedTable> StateOutlineTables();

// Each draws its piece.
void StateOutline1(Console& con);
void StateOutline2(Console& con);
void StateOutline3(Console& con);
void StateOutline4(Console& con);
void StateOutline5(Console& con);

}  // namespace quavis
