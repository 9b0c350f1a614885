// A mutex that other processes find by name: the holder of a compiled-module cache file's mutex
// is its only writer, and a second writer skips its write instead of blocking; the projection
// cache of a configuration file waits a bounded time for its folder's mutex. Windows:
// CreateMutexW and a wait (an abandoned mutex counts as taken). Elsewhere: an exclusive flock on
// a file named after the mutex in a per-user folder, retried until the time is up.
#pragma once

#include <cstdint>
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
  // Creates or opens the mutex and waits at most timeout_ms for it; true when taken.
  bool acquire(const std::u16string& name, uint32_t timeout_ms);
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
