/*
 * Gives tests a directory of their own and whole-file helpers to fill it and compare what is in
 * it. A ScratchDir owns its directory from construction to destruction, so paths taken from it are
 * good only while it lives.
 */
#pragma once

// A fresh directory under the system's temporary directory, removed again.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quavis::testing {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quavis-XXXXXX").string();
    // mkdtemp replaces the X's in pattern itself, so pattern then holds the real name; on failure
    // path_ stays empty.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal in ec, where a throw would leave a
    // destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same directory a second time, perhaps while the other is still in use.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are flushed before a
  // caller reads the file.
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  // A file that cannot be opened adds nothing here and reads as an empty string.
  ss << f.rdbuf();
  return ss.str();
}

// The names in dir, sorted, so a listing compares whole.
inline std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every file in dir by name, with its bytes.
inline std::map<std::string, std::string> FileContents(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files[entry.path().filename().string()] = ReadBytes(entry.path());
  }
  return files;
}

}  // namespace quavis::testing
