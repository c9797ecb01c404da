#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/failure.h"

namespace quavis {

// How a file is written: over itself, or made beside its name and renamed
// over it, for which its directory must let a file be made even when the
// file is there.
enum class WriteBy { kInPlace, kRename };

// Nothing when the file path can be written the way `by` says; else why
// not, as "cannot write PATH: ...". Checked before a program runs, so that
// a run is not lost to an output it cannot write at its end.
std::optional<Failure> CheckWritable(const std::string& path, WriteBy by);

// Nothing when a file can be made in dir; else why not, naming path.
std::optional<Failure> CheckCanMakeIn(const std::filesystem::path& dir, const std::string& path);

}  // namespace quavis
