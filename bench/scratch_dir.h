#pragma once

// A fresh directory under the system's temporary directory, removed again.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quavis {

class ScratchDir {
 public:
  // `prefix` names the directory, such as "quavis-playback-".
  explicit ScratchDir(const char* prefix) {
    std::string dir = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) std::abort();
    path_ = dir;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace quavis
