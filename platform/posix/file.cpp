#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/os_file.h"
#include "platform/posix/posix_file_helpers.h"
#include "platform/text_conversion.h"

namespace pelmora77::platform {
namespace {

using posix::file_time;

std::string native(std::u16string_view path) { return utf16_to_utf8(path); }

}  // namespace

std::optional<FileInfo> file_info(std::u16string_view path) {
  FileId ignored;
  return file_info(path, &ignored);
}

std::optional<FileInfo> file_info(std::u16string_view path, FileId* id) {
  struct stat status {};
  if (path.empty() || ::stat(native(path).c_str(), &status) != 0) return std::nullopt;
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  *id = FileId{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  return FileInfo{static_cast<uint64_t>(status.st_size), file_time(status.st_mtim)};
}

bool held_files_can_be_replaced() { return true; }

ReadOnlyFile::~ReadOnlyFile() { close(); }

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : handle_(other.handle_) {
  other.handle_ = -1;
}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

bool ReadOnlyFile::open(std::u16string_view path) {
  close();
  if (path.empty()) return false;
  // Non-blocking so that a FIFO or device under the path cannot hang the open; only regular
  // files are accepted, then reads block as usual.
  const int fd = ::open(native(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  return true;
}

bool ReadOnlyFile::is_open() const { return handle_ >= 0; }

void ReadOnlyFile::close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

std::optional<size_t> ReadOnlyFile::read_at(uint64_t offset, void* buffer, size_t size) const {
  if (handle_ < 0) return std::nullopt;
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(static_cast<int>(handle_), static_cast<char*>(buffer) + done,
                                size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

std::optional<uint64_t> ReadOnlyFile::size() const {
  struct stat status {};
  if (handle_ < 0 || ::fstat(static_cast<int>(handle_), &status) != 0) return std::nullopt;
  return static_cast<uint64_t>(status.st_size);
}

std::optional<std::u16string> local_app_data_folder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return utf8_to_utf16(xdg);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return std::nullopt;
  return utf8_to_utf16(std::string(home) + "/.cache");
}

std::u16string temp_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] == '/') return utf8_to_utf16(tmpdir);
  return u"/tmp";
}

}  // namespace pelmora77::platform
