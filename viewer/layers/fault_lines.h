#pragma once

#include <span>

#include "common/console.h"
#include "common/geometry.h"

namespace quavis {

// The fault tables FAULT1A to FAULT1D: the four consecutive parts of one
// ordered list of California fault traces, each segment with its own colour
// (4, 2, 13 or 6; docs/faults.md).
extern const ColouredSegmentTable kFaultLines1A;
extern const ColouredSegmentTable kFaultLines1B;
extern const ColouredSegmentTable kFaultLines1C;
extern const ColouredSegmentTable kFaultLines1D;

// The layer's registry, in drawing order: each table with its operation's
// name, for drawing and the GeoJSON export alike.
std::span<const NamedColouredTable> FaultLineTables();

// Each draws its table in table order through the world window and view port
// in force, which place and clip the segments; they look at no region code.
// Called in the order 1A, 1B, 1C, 1D, where traces of different colours meet
// the one drawn last shows.
void FaultLines1A(Console& console);
void FaultLines1B(Console& console);
void FaultLines1C(Console& console);
void FaultLines1D(Console& console);

}  // namespace quavis
