/*
 * Builds one row-wide error line, prints it, hands the same text to TellError, then beeps and
 * waits.
 */
#include "viewer/file_report.h"

#include <string>

#include "common/console.h"

namespace quavis {

void ReportFileError(Console& con, std::string_view what, std::string_view file) {
  constexpr int kColour = kRed;
  constexpr double kSeconds = 2;
  std::string line(what);
  line += ": ";
  line += file;
  // Blanks cover the row's old text; a longer message is cut.
  line.resize(Console::kColumns, ' ');
  con.LocateCursor(1, 1);
  con.SetTextColour(kColour);
  con.PrintText(line, false);
  con.TellError(line);
  con.Beep();
  con.Pause(kSeconds);
}

}  // namespace quavis
