#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace quavis {

// An advisory lock (flock) on an open file, held while the object lives.
// Every writer of an event file holds it exclusively from finding where the
// file ends through its synced write, so writers take turns and none sees
// another's half-written block; a reader takes it shared for a moment to
// learn how far the file is whole. Where the file system has no such locks,
// nothing is held and the file is used as before.
class FileLock {
 public:
  // How long a writer waits before it says so.
  static constexpr std::chrono::milliseconds kNoticeAfter{1000};

  // Waits for the lock; when it is not had within kNoticeAfter, waiting()
  // is called once, on this thread, and the wait goes on.
  // With stop, the wait takes turns in short tries rather than in flock,
  // and gives up unheld, stopped(), once *stop is set.
  static FileLock Exclusive(int fd, const std::function<void()>& waiting = {},
                            const std::atomic<bool>* stop = nullptr);
  // Waits for the writers of the moment to finish, as Exclusive does.
  static FileLock Shared(int fd, const std::function<void()>& waiting = {});

  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  void Release();
  bool held() const { return fd_ >= 0; }
  // The wait was given up for a stop.
  bool stopped() const { return stopped_; }

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  static FileLock Take(int fd, int operation, const std::function<void()>& waiting);
  static FileLock TakeUnlessStopped(int fd, int operation, const std::function<void()>& waiting,
                                    const std::atomic<bool>& stop);

  int fd_ = -1;
  bool stopped_ = false;
};

}  // namespace quavis
