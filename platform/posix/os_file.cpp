// POSIX files with the Windows behaviour the callers rely on: open-file-description locks
// (F_OFD_SETLK) belong to the open handle like LockFileEx locks, and reads and writes through
// this class check for conflicting locks of other handles first, which makes the locks
// mandatory for every user of the class as they are on Windows.
#include "platform/os_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <string>

#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/posix/posix_file_helpers.h"
#include "platform/text_conversion.h"

namespace pelmora77::platform {

uint32_t last_error() { return static_cast<uint32_t>(errno); }
void set_last_error(uint32_t code) { errno = static_cast<int>(code); }

namespace {

using posix::fail_with;
using posix::native_path;

std::string parent_folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

}  // namespace

OsFile::~OsFile() { close(); }

OsFile::OsFile(OsFile&& other) noexcept : fd_(other.fd_), read_only_(other.read_only_) {
  other.fd_ = -1;
}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    read_only_ = other.read_only_;
    other.fd_ = -1;
  }
  return *this;
}

bool OsFile::open(const std::u16string& path, const FileOpenOptions& options) {
  close();
  if (fault::injected(fault::Operation::open)) return false;
  const std::string native = native_path(path);
  if (native.empty()) return fail_with(error_file_not_found);
  int flags = O_CLOEXEC;
  switch (options.access) {
    case FileAccess::read:
      flags |= O_RDONLY;
      break;
    case FileAccess::write:
      flags |= O_WRONLY;
      break;
    case FileAccess::read_write:
      flags |= O_RDWR;
      break;
  }
  switch (options.disposition) {
    case FileDisposition::open_existing:
      break;
    case FileDisposition::open_always:
      flags |= O_CREAT;
      break;
    case FileDisposition::create_new:
      flags |= O_CREAT | O_EXCL;
      break;
    case FileDisposition::create_always:
      flags |= O_CREAT | O_TRUNC;
      break;
  }
  if (options.write_through) flags |= O_DSYNC;
  int fd = -1;
  read_only_ = options.access == FileAccess::read;
  if (read_only_) {
    // Windows locks a range exclusively through a read-only handle; POSIX wants a handle open
    // for writing. The handle is opened read/write where the file allows it and refuses writes.
    fd = ::open(native.c_str(), (flags & ~O_ACCMODE) | O_RDWR, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY))
      fd = ::open(native.c_str(), flags, 0666);
  } else {
    fd = ::open(native.c_str(), flags, 0666);
  }
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return fail_with(EISDIR);
  }
  fd_ = fd;
  return true;
}

bool OsFile::open_private_temporary(const std::u16string& prefix) {
  close();
  if (fault::injected(fault::Operation::open)) return false;
  std::string pattern = native_path(temp_folder());
  if (pattern.empty()) return fail_with(error_file_not_found);
  if (pattern.back() != '/') pattern += '/';
  pattern += native_path(prefix) + "XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // Without a name the file lives only as long as its descriptor, as Windows' delete-on-close.
  ::unlink(pattern.c_str());
  fd_ = fd;
  read_only_ = false;
  return true;
}

bool OsFile::is_open() const { return fd_ >= 0; }

void OsFile::close() {
  if (fd_ < 0) return;
  const int saved = errno;
  ::close(fd_);
  errno = saved;
  fd_ = -1;
}

// A lock of another handle over [pointer, pointer + length) refuses the access, as on Windows.
bool OsFile::mandatory_check(uint64_t length, bool for_write) {
  if (length == 0) return true;
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return false;
  struct flock probe {};
  probe.l_type = for_write ? F_WRLCK : F_RDLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = at;
  probe.l_len = static_cast<off_t>(length);
  if (::fcntl(fd_, F_OFD_GETLK, &probe) != 0) return true;  // no lock support: nothing to honour
  if (probe.l_type == F_UNLCK) return true;
  return fail_with(error_lock_violation);
}

bool OsFile::read(void* buffer, uint32_t size, uint32_t* done) {
  *done = 0;
  if (fault::injected(fault::Operation::read)) return false;
  if (!mandatory_check(size, false)) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0) {
      *done = static_cast<uint32_t>(got);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

bool OsFile::write(const void* buffer, uint32_t size, uint32_t* done) {
  *done = 0;
  if (fault::injected(fault::Operation::write)) return fault::injected_write_result();
  if (read_only_) return fail_with(EBADF);
  if (!mandatory_check(size, true)) return false;
  for (;;) {
    const ssize_t put = ::write(fd_, buffer, size);
    if (put >= 0) {
      *done = static_cast<uint32_t>(put);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

bool OsFile::seek(uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return fail_with(EINVAL);
  return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool OsFile::position(uint64_t* offset) {
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return false;
  *offset = static_cast<uint64_t>(at);
  return true;
}

bool OsFile::size(uint64_t* size) {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return false;
  *size = static_cast<uint64_t>(info.st_size);
  return true;
}

bool OsFile::set_end_of_file() {
  if (fault::injected(fault::Operation::write)) return false;
  if (read_only_) return fail_with(EBADF);
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return false;
  return ::ftruncate(fd_, at) == 0;
}

bool OsFile::flush() {
  if (fault::injected(fault::Operation::flush)) return false;
  return ::fsync(fd_) == 0;
}

bool OsFile::id(FileId* id) {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return false;
  *id = FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

bool OsFile::lock_range(uint64_t offset, uint64_t length, bool exclusive) {
  if (fault::injected(fault::Operation::lock)) return false;
  struct flock request {};
  request.l_type = exclusive ? F_WRLCK : F_RDLCK;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(offset);
  request.l_len = static_cast<off_t>(length);
  if (::fcntl(fd_, F_OFD_SETLK, &request) == 0) return true;
  if (errno == EAGAIN || errno == EACCES) return fail_with(error_lock_violation);
  return false;
}

bool OsFile::unlock_range(uint64_t offset, uint64_t length) {
  struct flock request {};
  request.l_type = F_UNLCK;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(offset);
  request.l_len = static_cast<off_t>(length);
  return ::fcntl(fd_, F_OFD_SETLK, &request) == 0;
}

bool move_file(const std::u16string& from, const std::u16string& to, MoveOptions options) {
  if (fault::injected(fault::Operation::move)) return false;
  const std::string source = native_path(from);
  const std::string target = native_path(to);
  if (source.empty() || target.empty()) return fail_with(error_file_not_found);
  if (options.replace) {
    if (::rename(source.c_str(), target.c_str()) != 0) return false;
  } else if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) !=
             0) {
    if (errno != EINVAL) return false;
    // File systems without RENAME_NOREPLACE: a hard link refuses an existing target the same way.
    if (::link(source.c_str(), target.c_str()) != 0) return false;
    if (::unlink(source.c_str()) != 0) return false;
  }
  if (!options.write_through) return true;
  if (!sync_folder(parent_folder(target))) return false;
  if (parent_folder(source) != parent_folder(target) && !sync_folder(parent_folder(source)))
    return false;
  return true;
}

bool flush_folder(const std::u16string& path) {
  if (fault::injected(fault::Operation::flush)) return false;
  const std::string native = native_path(path);
  if (native.empty()) return fail_with(error_file_not_found);
  return sync_folder(native);
}

bool delete_file(const std::u16string& path) {
  if (fault::injected(fault::Operation::remove)) return false;
  const std::string native = native_path(path);
  if (native.empty()) return fail_with(error_file_not_found);
  return ::unlink(native.c_str()) == 0;
}

bool file_id(const std::u16string& path, FileId* id) {
  if (fault::injected(fault::Operation::inspect)) return false;
  const std::string native = native_path(path);
  if (native.empty()) return fail_with(error_file_not_found);
  struct stat info {};
  if (::stat(native.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? fail_with(error_file_not_found) : false;
  }
  *id = FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

}  // namespace pelmora77::platform
