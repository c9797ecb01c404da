#pragma once

// A scratch directory for one fuzzing process, on a RAM disk when there is
// one: every input becomes a file that the real code opens. And the check
// the harnesses share.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "runner/exec_host.h"

namespace quavis::fuzzing {

// A failed check ends the run, so the fuzzer keeps the input.
inline void Check(bool ok) {
  if (!ok) std::abort();
}

inline const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "quavis-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ::abort();
    std::filesystem::path made = pattern;
    std::atexit([] { std::filesystem::remove_all(ScratchDir()); });
    return made;
  }();
  return dir;
}

// Empties the scratch directory.
inline void ClearScratch() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDir(), ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
}

inline std::filesystem::path PutFile(std::string_view name, const uint8_t* data, size_t size) {
  const std::filesystem::path path = ScratchDir() / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

// A home in the scratch directory; the other program is found but never
// started.
class ScratchHost final : public Host {
 public:
  const std::filesystem::path& Home() const override { return ScratchDir(); }
  std::optional<std::string> Find(std::string_view dos_path, std::string* error) const override {
    return FindExecutable(ScratchDir(), dos_path, error);
  }
  int Start(const std::string&, std::unique_ptr<Backend>) override { return 1; }
};

}  // namespace quavis::fuzzing
