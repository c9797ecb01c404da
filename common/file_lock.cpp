#include "common/file_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

namespace quavis {

namespace {

// 0, or the errno of a lock that cannot be had at all.
int Lock(int fd, int operation) {
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

FileLock FileLock::Exclusive(int fd, const std::function<void()>& waiting,
                             const std::atomic<bool>* stop) {
  if (stop) return TakeUnlessStopped(fd, LOCK_EX, waiting, *stop);
  return Take(fd, LOCK_EX, waiting);
}

FileLock FileLock::Shared(int fd, const std::function<void()>& waiting) {
  return Take(fd, LOCK_SH, waiting);
}

FileLock FileLock::Take(int fd, int operation, const std::function<void()>& waiting) {
  int failed = Lock(fd, operation | LOCK_NB);
  if (failed == EWOULDBLOCK) {
    failed = -1;
    if (waiting) {
      // The wait blocks in flock itself, which hands the lock over in turn,
      // on a thread of its own so that this one can speak after a while.
      try {
        auto locked = std::async(std::launch::async, Lock, fd, operation);
        if (locked.wait_for(kNoticeAfter) == std::future_status::timeout) waiting();
        failed = locked.get();
      } catch (const std::system_error&) {
        // no thread to be had: wait without a word
      }
    }
    if (failed == -1) failed = Lock(fd, operation);
  }
  // A file system without locks (ENOLCK, EINVAL) is written as before.
  return FileLock(failed == 0 ? fd : -1);
}

// A blocked flock cannot be called off, so this one only tries.
FileLock FileLock::TakeUnlessStopped(int fd, int operation, const std::function<void()>& waiting,
                                     const std::atomic<bool>& stop) {
  const auto notice = std::chrono::steady_clock::now() + kNoticeAfter;
  bool told = false;
  for (;;) {
    const int failed = Lock(fd, operation | LOCK_NB);
    if (failed != EWOULDBLOCK) return FileLock(failed == 0 ? fd : -1);
    if (stop) {
      FileLock none;
      none.stopped_ = true;
      return none;
    }
    if (!told && waiting && std::chrono::steady_clock::now() >= notice) {
      told = true;
      waiting();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), stopped_(std::exchange(other.stopped_, false)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    stopped_ = std::exchange(other.stopped_, false);
  }
  return *this;
}

void FileLock::Release() {
  if (fd_ >= 0) ::flock(std::exchange(fd_, -1), LOCK_UN);
}

}  // namespace quavis
