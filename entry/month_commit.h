#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quavis {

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
};

// Appends bytes to path, synced, unless the file ends in them already.
bool KeepAside(const std::filesystem::path& path, std::string_view bytes, std::string* error);

}  // namespace quavis
