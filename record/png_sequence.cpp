/*
 * Writes each distinct picture as one PNG and gives the further intervals it lasts their own
 * numbered names, as hard links or, where linking fails, as copies. The first failure stays in
 * error_, which turns away later writes until Close reports it.
 */
#include "record/png_sequence.h"

#include <cstdio>

#include "common/failure.h"
#include "common/whole_file.h"
#include "image/screen_dump.h"

namespace quavis {

std::filesystem::path PngSequence::Name(int64_t n) const {
  char name[32];
  std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(n));
  return dir_ / name;
}

bool PngSequence::Write(const Picture& picture, int64_t intervals, const ChangedRows&) {
  if (!error_.empty()) return false;
  const std::filesystem::path first = Name(next_);
  if (!WritePng(picture.data(), first.string(), &error_)) return false;
  for (int64_t k = 1; k < intervals; ++k) {
    const std::filesystem::path repeat = Name(next_ + k);
    std::error_code ec;
    // create_hard_link fails on a name that is already taken, so an old file is removed first. A
    // missing one is no error, and the next call sets ec anew.
    std::filesystem::remove(repeat, ec);
    std::filesystem::create_hard_link(first, repeat, ec);
    if (ec) {
      // A copy, too, takes the name only when whole.
      const std::filesystem::path partial = PartialOf(repeat);
      std::filesystem::copy_file(first, partial, std::filesystem::copy_options::overwrite_existing,
                                 ec);
      if (!ec) std::filesystem::rename(partial, repeat, ec);
      if (ec) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        error_ = "cannot write " + repeat.string() + ": " + ErrnoText(ec.value());
        return false;
      }
    }
  }
  // With next_ at 5 and 3 intervals, 000005.png is written, 6 and 7 repeat it, and next_ becomes
  // 8.
  next_ += intervals;
  return true;
}

bool PngSequence::Close(std::string* error) {
  if (error) *error = error_;
  return error_.empty();
}

}  // namespace quavis
