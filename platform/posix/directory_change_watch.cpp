// Native folder watch: an inotify descriptor on the folder alone (creations, deletions, moves,
// writes and attribute changes of its entries), read without blocking. Pending events are the
// signal; rearm() drains them. Network file systems, whose changes inotify does not see, count
// as not fixed.
#include "platform/directory_change_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/posix_file_helpers.h"

namespace pelmora77::platform {
namespace {

// Writes show as IN_MODIFY; closing a file opened for writing is no change (a reader's lock file
// is opened that way on every read), so IN_CLOSE_WRITE is not watched.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

int descriptor(void* handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }

// Magic numbers of statfs for file systems served over a network.
bool is_network_file_system(uint64_t type) {
  switch (type) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x73757245:  // Coda
    case 0x5346414F:  // AFS
    case 0x01021997:  // 9P
    case 0x564C:      // NCP
      return true;
    default:
      return false;
  }
}

}  // namespace

std::unique_ptr<DirectoryChangeWatch> DirectoryChangeWatch::open(
    const std::u16string& absolute_folder) {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  if (inotify_add_watch(fd, posix::native_path(absolute_folder).c_str(), kWatchMask | IN_ONLYDIR) <
      0) {
    const int error = errno;
    ::close(fd);
    set_last_error(static_cast<uint32_t>(error));
    return nullptr;
  }
  return std::unique_ptr<DirectoryChangeWatch>(
      new DirectoryChangeWatch(reinterpret_cast<void*>(static_cast<intptr_t>(fd))));
}

DirectoryChangeWatch::~DirectoryChangeWatch() { ::close(descriptor(handle_)); }

DirectoryChangeWatch::Poll DirectoryChangeWatch::poll() {
  pollfd entry{descriptor(handle_), POLLIN, 0};
  const int ready = ::poll(&entry, 1, 0);
  if (ready == 0) return Poll::quiet;
  if (ready < 0 || (entry.revents & (POLLERR | POLLNVAL)) != 0) return Poll::failed;
  return Poll::signalled;
}

bool DirectoryChangeWatch::rearm() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(descriptor(handle_), buffer, sizeof buffer);
    if (got > 0) continue;
    if (got < 0 && errno == EAGAIN) return true;
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

bool is_fixed_drive(const std::u16string& absolute_path) {
  struct statfs info {};
  if (::statfs(posix::native_path(absolute_path).c_str(), &info) != 0) return false;
  return !is_network_file_system(static_cast<uint64_t>(static_cast<uint32_t>(info.f_type)));
}

}  // namespace pelmora77::platform
