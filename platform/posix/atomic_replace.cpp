#include "platform/atomic_replace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace pelmora77::platform {

namespace {

bool sync_folder(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return false;
  const bool ok = ::fsync(handle) == 0;
  ::close(handle);
  return ok;
}

}  // namespace

bool write_file_through(const std::filesystem::path& path, const void* data, size_t size) {
  const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (handle < 0) return false;
  const auto* bytes = static_cast<const char*>(data);
  size_t written = 0;
  bool ok = true;
  while (ok && written < size) {
    const ssize_t n = ::write(handle, bytes + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(handle) == 0;
  return ::close(handle) == 0 && ok;
}

bool replace_file_atomically(const std::filesystem::path& source,
                             const std::filesystem::path& target) {
  if (std::rename(source.c_str(), target.c_str()) != 0) return false;
  return sync_folder(target);
}

}  // namespace pelmora77::platform
