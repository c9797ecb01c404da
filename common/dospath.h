#pragma once

#include <filesystem>
#include <string_view>

namespace quavis {

// The installation directory that stands for C:\QUAVIS\.
void SetHome(const std::filesystem::path& home);
const std::filesystem::path& Home();

// The default installation directory: $QUAVIS_HOME, else the data directory
// installed beside the program, else the source tree's data/.
std::filesystem::path DefaultHome(const char* argv0);

// C:\QUAVIS\NAME (any case, either slash) names the file NAME of the
// installation directory, found case-insensitively; any other name is a
// path of this system. A name that exists in no case keeps its spelling.
std::filesystem::path ResolveDosPath(std::string_view name);

}  // namespace quavis
