/*
 * Reads lines through a fixed buffer, so a long line costs no more memory than a short one.
 */
#include "import/catalog_lines.h"

#include <istream>
#include <limits>

namespace quavis {

CatalogLines::CatalogLines(std::istream& in) : in_(in), buffer_(new char[kMaxLine + 1]) {}

bool CatalogLines::Next(std::string& line, bool* too_long) {
  *too_long = false;
  in_.getline(buffer_.get(), kMaxLine + 1);
  const std::streamsize got = in_.gcount();
  if (in_.bad()) return false;
  // A full buffer sets failbit without eofbit; clearing it lets reading go on with the next line.
  if (in_.fail()) {
    if (in_.eof()) return false;  // nothing left
    in_.clear();
    in_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    line.clear();
    *too_long = true;
    return true;
  }
  // gcount counts the LF when one ended the line.
  line.assign(buffer_.get(), static_cast<size_t>(in_.eof() ? got : got - 1));
  return true;
}

}  // namespace quavis
