#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/text_conversion.h"

namespace pelmora77::platform {

namespace {

// A per-user folder for the lock files; names lose their slashes.
std::string lock_file_for(const std::u16string& name) {
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/pelmora77-mutexes-" +
                       std::to_string(::getuid());
  ::mkdir(folder.c_str(), 0700);
  std::string file = utf16_to_utf8(name);
  for (char& c : file) {
    if (c == '/' || c == '\\') c = '_';
  }
  return folder + "/" + file;
}

}  // namespace

NamedMutex::~NamedMutex() { release(); }

bool NamedMutex::try_acquire(const std::u16string& name) {
  release();
  fd_ = ::open(lock_file_for(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return false;
  // flock belongs to the open file description, so two opens in one process exclude each other
  // as two processes do.
  held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  return held_;
}

bool NamedMutex::acquire(const std::u16string& name, uint32_t timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (try_acquire(name)) return true;
    release();
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(25)));
  }
}

void NamedMutex::release() {
  if (fd_ < 0) return;
  if (held_) ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
  held_ = false;
}

}  // namespace pelmora77::platform
