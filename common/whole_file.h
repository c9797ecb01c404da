#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace quavis {

// NAME.partial, where a file is made before it takes its name.
std::filesystem::path PartialOf(const std::filesystem::path& path);

// Writes the file whole or leaves what had the name as it was: the bytes go
// to NAME.partial, which takes the name once all of them are written. On
// failure the partial file is removed and error says why ("cannot write
// NAME: No space left on device").
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, std::string* error);

// Writes all of bytes to a pipe, a terminal or a file's end, through short
// writes and signals; false with errno set otherwise (ENOSPC where a write
// took nothing). Async-signal-safe.
bool WriteAll(int fd, std::string_view bytes);

// Writes all of bytes at the offset, through short writes and signals;
// false with errno set otherwise (ENOSPC where a write took nothing).
bool WriteAllAt(int fd, off_t at, std::string_view bytes);

}  // namespace quavis
