// A mutex that other processes find by name, taken only without waiting: the holder of a
// compiled-module cache file's mutex is its only writer, and a second writer skips its write
// instead of blocking. Windows: CreateMutexW and a zero-time wait (an abandoned mutex counts as
// taken). Elsewhere: an exclusive flock on a file named after the mutex in a per-user folder.
#pragma once

#include <string>

namespace pelmora77::platform {

class NamedMutex {
 public:
  NamedMutex() = default;
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Creates or opens the mutex and tries to take it without waiting; true when taken.
  bool try_acquire(const std::u16string& name);
  // Gives it back when held and closes it.
  void release();
  bool held() const { return held_; }

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  bool held_ = false;
};

}  // namespace pelmora77::platform
