#pragma once

// A small disk for a test to fill: a tmpfs mounted on a scratch directory.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/scratch_dir.h"

namespace quavis::testing {

// A tmpfs of a few pages mounted on a scratch directory, for as long as it
// lives. ok() is false where the test may not mount one.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& options = "size=16k") {
    std::filesystem::create_directory(dir_ / "disk");
    ok_ = ::mount("tmpfs", (dir_ / "disk").c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!ok_) why_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (ok_) ::umount2((dir_ / "disk").c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  std::filesystem::path operator/(std::string_view name) const { return dir_ / "disk" / name; }

  // Takes every free block.
  void Fill() {
    std::ofstream filler(*this / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  void Free() { std::filesystem::remove(*this / "filler"); }

 private:
  ScratchDir dir_;
  bool ok_ = false;
  std::string why_;
};

}  // namespace quavis::testing
