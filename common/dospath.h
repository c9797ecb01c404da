#pragma once

#include <filesystem>
#include <string_view>

namespace quavis {

// C:\QUAVIS\NAME (any case, either slash) names the file NAME of the
// installation directory home, found case-insensitively; any other name is a
// path of this system. A name that exists in no case keeps its spelling.
// A name with a drive (X:...) that is not under C:\QUAVIS\: this system has
// no such place, and a file of that literal name here would be found by no one.
bool IsForeignDrivePath(std::string_view name);

std::filesystem::path ResolveDosPath(const std::filesystem::path& home, std::string_view name);

}  // namespace quavis
