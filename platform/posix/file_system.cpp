// POSIX folders and paths: stat, mkdir, rmdir, opendir/readdir and realpath. Missing paths are
// ENOENT or ENOTDIR (a file where a folder was expected on the way).
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/fault_injection.h"
#include "platform/os_file.h"
#include "platform/posix/posix_file_helpers.h"
#include "platform/text_conversion.h"

namespace pelmora77::platform {
namespace {

using posix::fail_with;
using posix::file_time;
using posix::native_path;

PathKind kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return PathKind::directory;
  if (S_ISREG(mode)) return PathKind::file;
  return PathKind::unknown;
}

bool make_folder(const std::string& native, bool* created) {
  *created = false;
  if (::mkdir(native.c_str(), 0777) == 0) {
    *created = true;
    return true;
  }
  if (errno != EEXIST) return false;
  struct stat info {};
  if (::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
  return fail_with(EEXIST);
}

}  // namespace

bool path_info(const std::u16string& path, PathInfo* info) {
  if (fault::injected(fault::Operation::inspect)) return false;
  *info = PathInfo{};
  const std::string native = native_path(path);
  if (native.empty()) return fail_with(error_file_not_found);
  struct stat status {};
  if (::stat(native.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return true;
    return false;
  }
  info->kind = kind_of(status.st_mode);
  info->size = S_ISDIR(status.st_mode) ? 0 : static_cast<uint64_t>(status.st_size);
  info->write_time = file_time(status.st_mtim);
  return true;
}

bool create_folder(const std::u16string& path, bool* created) {
  *created = false;
  if (fault::injected(fault::Operation::create_folder)) return false;
  const std::string native = native_path(path);
  if (native.empty()) return fail_with(error_file_not_found);
  return make_folder(native, created);
}

bool create_folders(const std::u16string& path) {
  if (fault::injected(fault::Operation::create_folder)) return false;
  std::string native = native_path(path);
  if (native.empty()) return fail_with(error_file_not_found);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  // Each folder from the top down; those that exist are passed over.
  for (size_t at = native.find('/', 1);; at = native.find('/', at + 1)) {
    const std::string part = at == std::string::npos ? native : native.substr(0, at);
    bool created = false;
    if (!part.empty() && !make_folder(part, &created)) return false;
    if (at == std::string::npos) return true;
  }
}

bool remove_folder(const std::u16string& path) {
  if (fault::injected(fault::Operation::remove)) return false;
  const std::string native = native_path(path);
  if (native.empty()) return fail_with(error_file_not_found);
  return ::rmdir(native.c_str()) == 0;
}

bool list_folder(const std::u16string& path, std::vector<FolderEntry>* entries) {
  entries->clear();
  if (fault::injected(fault::Operation::list_folder)) return false;
  const std::string native = native_path(path);
  if (native.empty()) return fail_with(error_file_not_found);
  DIR* folder = ::opendir(native.c_str());
  if (folder == nullptr) {
    if (errno == EACCES || errno == EPERM) return fail_with(error_access_denied);
    return false;
  }
  const int fd = ::dirfd(folder);
  for (;;) {
    errno = 0;
    const struct dirent* item = ::readdir(folder);
    if (item == nullptr) break;
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = utf8_to_utf16(name);
    if (entry.name.empty()) continue;  // not valid UTF-8: no caller can name it
    struct stat status {};
    if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
      entry.reparse_point = S_ISLNK(status.st_mode);
      if (!entry.reparse_point || ::fstatat(fd, name.c_str(), &status, 0) == 0) {
        entry.kind = kind_of(status.st_mode);
      } else {
        entry.kind = PathKind::missing;  // a link to nothing
      }
    }
    entries->push_back(std::move(entry));
  }
  const int error = errno;
  ::closedir(folder);
  if (error != 0) return fail_with(static_cast<uint32_t>(error));
  return true;
}

bool list_folder_names(const std::u16string& path, std::vector<std::u16string>* names) {
  names->clear();
  if (fault::injected(fault::Operation::list_folder)) return false;
  const std::string native = native_path(path);
  if (native.empty()) return fail_with(error_file_not_found);
  DIR* folder = ::opendir(native.c_str());
  if (folder == nullptr) {
    if (errno == EACCES || errno == EPERM) return fail_with(error_access_denied);
    return false;
  }
  for (;;) {
    errno = 0;
    const struct dirent* item = ::readdir(folder);
    if (item == nullptr) break;
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    std::u16string wide = utf8_to_utf16(name);
    if (!wide.empty()) names->push_back(std::move(wide));
  }
  const int error = errno;
  ::closedir(folder);
  if (error != 0) return fail_with(static_cast<uint32_t>(error));
  return true;
}

bool absolute_path(const std::u16string& path, std::u16string* absolute) {
  if (path.empty()) return fail_with(error_file_not_found);
  if (path.front() == u'/') {
    *absolute = path;
    return true;
  }
  char* current = ::getcwd(nullptr, 0);
  if (current == nullptr) return false;
  std::string text = current;
  std::free(current);
  if (text.back() != '/') text += '/';
  *absolute = utf8_to_utf16(text) + path;
  return true;
}

bool canonical_path(const std::u16string& path, std::u16string* canonical) {
  if (fault::injected(fault::Operation::inspect)) return false;
  const std::string native = native_path(path);
  if (native.empty()) return fail_with(error_file_not_found);
  char* resolved = ::realpath(native.c_str(), nullptr);
  if (resolved == nullptr) return false;
  *canonical = utf8_to_utf16(resolved);
  std::free(resolved);
  if (canonical->empty()) return fail_with(EILSEQ);
  return true;
}

}  // namespace pelmora77::platform
