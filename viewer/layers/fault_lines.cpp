#include "viewer/layers/fault_lines.h"

namespace quavis {

void FaultLines1A(Console& console) { DrawSegments(console, kFaultLines1A); }
void FaultLines1B(Console& console) { DrawSegments(console, kFaultLines1B); }
void FaultLines1C(Console& console) { DrawSegments(console, kFaultLines1C); }
void FaultLines1D(Console& console) { DrawSegments(console, kFaultLines1D); }

}  // namespace quavis
