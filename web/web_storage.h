#pragma once

#include <filesystem>

namespace quavis::web {

// The installation directory of the page: the bundled files, with the files
// the user has written over them. Those are kept in the browser's storage
// (page.js loads it into kStore before the program starts).
inline const std::filesystem::path kBundle = "/bundle";
inline const std::filesystem::path kStore = "/store";
inline const std::filesystem::path kHome = "/quavis";

// Builds kHome from the bundle and the stored files.
void OpenHome();

// Stores every file of kHome that differs from its bundled one (and forgets
// the stored copy of one that is the bundled one again). Cheap when nothing
// was written since the last call.
void SaveChangedFiles();

}  // namespace quavis::web
