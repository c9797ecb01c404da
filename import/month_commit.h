#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file_lock.h"

namespace quavis {

// A file held open under its writers' lock (FileLock), the one its name
// names at the time: a file another import renamed over it is left for the
// new one.
class LockedFile {
 public:
  // create: make the file when there is none. Nothing, with error set (or
  // left empty when the file is missing and not to be made), otherwise;
  // also when *stop is set while another program holds the lock.
  static std::optional<LockedFile> Open(const std::filesystem::path& path, bool create,
                                        const std::function<void()>& waiting, std::string* error,
                                        bool* created, const std::atomic<bool>* stop = nullptr);
  LockedFile(LockedFile&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), lock_(std::move(other.lock_)) {}
  LockedFile& operator=(LockedFile&& other) noexcept;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile() { Close(); }

  int fd() const { return fd_; }

 private:
  LockedFile(int fd, FileLock lock) : fd_(fd), lock_(std::move(lock)) {}
  void Close();

  int fd_ = -1;
  FileLock lock_;
};

// Files written whole beside the ones they replace and put in their place
// by rename once synced, so a crash at any moment leaves each file as it
// was or as it is meant to be. Several wait to be synced together: syncing
// one after another waits on the disk each time.
class FileCommit {
 public:
  FileCommit() = default;
  FileCommit(const FileCommit&) = delete;
  FileCommit& operator=(const FileCommit&) = delete;
  ~FileCommit();

  // Writes bytes to NAME.new beside path; error names the reason and the file.
  bool Stage(const std::filesystem::path& path, std::string_view bytes, std::string* error);
  // path goes once the staged files are in place.
  void StageRemoval(const std::filesystem::path& path) { removals_.push_back(path); }
  // The lock is held until the staged files are in place.
  void Hold(LockedFile file) { held_.push_back(std::move(file)); }
  size_t staged() const { return staged_.size(); }
  // Syncs the staged files, renames them in the order staged, syncs the
  // directories. On failure none of the files not yet renamed is.
  bool Commit(std::string* error);
  // Drops what is staged and not committed.
  void Abandon();

 private:
  struct Staged {
    std::filesystem::path temp, path;
  };
  std::vector<Staged> staged_;
  std::vector<std::filesystem::path> removals_;
  std::vector<LockedFile> held_;
};

// Appends bytes to path, synced, unless the file ends in them already.
bool KeepAside(const std::filesystem::path& path, std::string_view bytes, std::string* error);

}  // namespace quavis
