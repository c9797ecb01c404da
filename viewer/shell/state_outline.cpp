/*
 * Keeps one list of the outline's five pieces with their names and colours, and draws each piece
 * by its fixed place in that list.
 */
#include "viewer/shell/state_outline.h"

#include "common/console.h"

namespace quavis {

std::span<const NamedTable> StateOutlineTables() {
  // The functions below pick their piece by index, so a row moved here changes what they draw.
  static const NamedTable tables[] = {
      {"StateOutline1", kStateOutline1, kCyan}, {"StateOutline2", kStateOutline2, kCyan},
      {"StateOutline3", kStateOutline3, kCyan}, {"StateOutline4", kStateOutline4, kCyan},
      {"StateOutline5", kStateOutline5, kCyan},
  };
  return tables;
}

void StateOutline1(Console& con) { DrawTable(con, StateOutlineTables()[0]); }
void StateOutline2(Console& con) { DrawTable(con, StateOutlineTables()[1]); }
void StateOutline3(Console& con) { DrawTable(con, StateOutlineTables()[2]); }
void StateOutline4(Console& con) { DrawTable(con, StateOutlineTables()[3]); }
void StateOutline5(Console& con) { DrawTable(con, StateOutlineTables()[4]); }

}  // namespace quavis
