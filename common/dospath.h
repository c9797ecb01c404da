#pragma once

#include <filesystem>
#include <string_view>

namespace quavis {

// C:\QUAVIS\NAME (any case, either slash) names the file NAME of the
// installation directory home, found case-insensitively; any other name is a
// path of this system. A name that exists in no case keeps its spelling.
std::filesystem::path ResolveDosPath(const std::filesystem::path& home, std::string_view name);

}  // namespace quavis
