#pragma once

#include <iosfwd>
#include <memory>
#include <string>

namespace quavis {

// The lines of a catalog file, each bounded in length so that a file
// without line ends cannot take all memory.
class CatalogLines {
 public:
  static constexpr long kMaxLine = 64 * 1024;

  explicit CatalogLines(std::istream& in);

  // The next line without its LF; false at the end of the file. A line
  // longer than kMaxLine is skipped to its end and comes back empty, with
  // too_long set.
  bool Next(std::string& line, bool* too_long);

 private:
  std::istream& in_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace quavis
