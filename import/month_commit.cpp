/*
 * Replaces files as a batch while keeping other lock-respecting writers out. LockedFile::Open
 * yields a locked descriptor, which a caller can give to FileCommit::Hold so that the lock
 * outlasts the renames. Stage leaves closed temporary files on disk; Commit syncs them, on extra
 * threads for larger batches, renames them, does the removals and syncs the directories before it
 * drops the locks. KeepAside stands apart from this and appends in place.
 */
#include "import/month_commit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>

#include "common/eventfile.h"
#include "common/whole_file.h"

namespace quavis {

namespace {
// The page has no threads.
#ifdef __EMSCRIPTEN__
constexpr size_t kHelperThreads = 0;
#else
constexpr size_t kHelperThreads = 7;
#endif

// A rename is sure to survive a crash only once its directory is synced. This is best effort:
// errors are not reported. The parent path of a bare file name is empty, hence ".".
void SyncDirectory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<LockedFile> LockedFile::Open(const std::filesystem::path& path, bool create,
                                           const std::function<void()>& waiting, std::string* error,
                                           bool* created, const std::atomic<bool>* stop) {
  *created = false;
  for (;;) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT && create) {
      // O_EXCL makes the creation exclusive, so created is set only when this call made the file,
      // not when another program got there first.
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0644);
      if (fd < 0 && errno == EEXIST) continue;  // made meanwhile
      *created = fd >= 0;
    }
    if (fd < 0) {
      if (errno != ENOENT || create) *error = FileErrorText(errno) + ": " + path.string();
      return std::nullopt;
    }
    struct stat mine {};
    if (::fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode)) {
      ::close(fd);
      *error = "Not a file: " + path.string();
      return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FileLock lock = FileLock::Exclusive(fd, waiting, stop);
    if (lock.stopped()) {
      // A file made here is left: whoever holds it now may be writing it.
      ::close(fd);
      *created = false;
      *error = "stopped while waiting for " + path.string();
      return std::nullopt;
    }
    // Another import may have put a new file in its place while this waited.
    struct stat named {};
    // Compares the inode and device under the name with those of the locked descriptor. If they
    // differ, the lock is on a file that the name no longer leads to, and writes to it would be
    // lost, so the loop opens the name again.
    if (::stat(path.c_str(), &named) == 0 && named.st_ino == mine.st_ino &&
        named.st_dev == mine.st_dev) {
      return LockedFile(fd, std::move(lock));
    }
    lock.Release();
    ::close(fd);
  }
}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    lock_ = std::move(other.lock_);
  }
  return *this;
}

void LockedFile::Close() {
  lock_.Release();
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

FileCommit::~FileCommit() { Abandon(); }

bool FileCommit::Stage(const std::filesystem::path& path, std::string_view bytes,
                       std::string* error) {
  // A size limit fails the write (EFBIG) rather than ending the process.
  [[maybe_unused]] static const bool size_limit_ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  // Being in the same directory keeps the rename within one file system, where it is atomic.
  // O_TRUNC clears a leftover from an interrupted run.
  std::filesystem::path temp = path;
  temp += ".new";
  const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = FileErrorText(errno) + ": " + temp.string();
    return false;
  }
  // The new file keeps the old one's permissions.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  if (!WriteAllAt(fd, 0, bytes)) {
    *error = FileErrorText(errno) + ": " + path.string();
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  // Closed until the commit syncs it, so a batch holds no descriptors.
  ::close(fd);
  staged_.push_back({std::move(temp), path});
  return true;
}

bool FileCommit::Commit(std::string* error) {
  std::atomic<size_t> next{0};
  std::atomic<bool> ok{true};
  std::mutex failure;
  const auto work = [&] {
    // The atomic counter hands each index to one thread, and staged_ is not changed until all have
    // joined. Only error needs the mutex; the first failure to take it supplies the message.
    for (size_t i; (i = next++) < staged_.size();) {
      const int fd = ::open(staged_[i].temp.c_str(), O_RDONLY | O_CLOEXEC);
      const bool synced = fd >= 0 && ::fsync(fd) == 0;
      const int saved = errno;
      if (fd >= 0) ::close(fd);
      if (!synced) {
        const std::lock_guard lock(failure);
        if (ok) *error = FileErrorText(saved) + ": " + staged_[i].path.string();
        ok = false;
      }
    }
  };
  // One helper per eight files, besides the calling thread: 7 files get none, 20 get 2, and 56 or
  // more get the full 7.
  const size_t helpers = std::min<size_t>(kHelperThreads, staged_.size() / 8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  // No rename has happened yet, so every original is still untouched here.
  if (!ok) {
    Abandon();
    return false;
  }
  std::set<std::filesystem::path> dirs;
  for (Staged& s : staged_) {
    // After a failed rename, ok stops the later ones. If the second of three fails, the first
    // stays replaced and the other two keep their old content.
    if (ok && ::rename(s.temp.c_str(), s.path.c_str()) != 0) {
      *error = FileErrorText(errno) + ": " + s.path.string();
      ok = false;
    }
    if (!ok) ::unlink(s.temp.c_str());
    dirs.insert(s.path.parent_path());
  }
  staged_.clear();
  if (ok) {
    for (const auto& path : removals_) {
      ::unlink(path.c_str());
      dirs.insert(path.parent_path());
    }
  }
  removals_.clear();
  for (const auto& dir : dirs) SyncDirectory(dir);
  held_.clear();
  return ok;
}

void FileCommit::Abandon() {
  for (Staged& s : staged_) ::unlink(s.temp.c_str());
  staged_.clear();
  removals_.clear();
  held_.clear();
}

bool KeepAside(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = FileErrorText(errno) + ": " + path.string();
    return false;
  }
  const off_t size = ::lseek(fd, 0, SEEK_END);
  // A run that stopped after setting the end aside left it there already.
  if (size >= static_cast<off_t>(bytes.size())) {
    // Compares only the tail: for 120 bytes and a 500-byte file it reads from offset 380.
    std::string last(bytes.size(), '\0');
    if (::pread(fd, last.data(), last.size(), size - static_cast<off_t>(bytes.size())) ==
            static_cast<ssize_t>(last.size()) &&
        last == bytes) {
      ::close(fd);
      return true;
    }
  }
  const bool ok = size >= 0 && WriteAllAt(fd, size, bytes) && ::fsync(fd) == 0;
  const int saved = errno;
  // Cuts off a partial append, so a retry starts from the old end.
  if (!ok && size >= 0) [[maybe_unused]]
    const int undone = ::ftruncate(fd, size);
  ::close(fd);
  if (!ok) *error = FileErrorText(saved) + ": " + path.string();
  return ok;
}

}  // namespace quavis
