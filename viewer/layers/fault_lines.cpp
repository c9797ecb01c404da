/*
 * Keeps the fault tables in one static list, whose rows the drawing operations pick by position.
 * No colour stands beside the name, since each segment carries its own. Reordering the rows
 * changes what each operation draws.
 */
#include "viewer/layers/fault_lines.h"

namespace quavis {

std::span<const NamedColouredTable> FaultLineTables() {
  static const NamedColouredTable tables[] = {
      {"FaultLines1A", kFaultLines1A},
      {"FaultLines1B", kFaultLines1B},
      {"FaultLines1C", kFaultLines1C},
      {"FaultLines1D", kFaultLines1D},
  };
  return tables;
}

void FaultLines1A(Console& console) { DrawTable(console, FaultLineTables()[0]); }
void FaultLines1B(Console& console) { DrawTable(console, FaultLineTables()[1]); }
void FaultLines1C(Console& console) { DrawTable(console, FaultLineTables()[2]); }
void FaultLines1D(Console& console) { DrawTable(console, FaultLineTables()[3]); }

}  // namespace quavis
