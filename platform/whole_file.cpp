// Whole-file reads and weakly canonical paths, written once over os_file.h and file_system.h for
// both builds (so that the fault seam under those calls covers these too).
#include <filesystem>

#include "platform/file_system.h"
#include "platform/os_file.h"

namespace pelmora77::platform {
namespace {

std::filesystem::path as_path(const std::u16string& text) {
#ifdef _WIN32
  return std::filesystem::path(std::wstring(text.begin(), text.end()));
#else
  return std::filesystem::path(text);
#endif
}

std::u16string as_text(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::wstring& native = path.native();
  return std::u16string(native.begin(), native.end());
#else
  return path.u16string();
#endif
}

}  // namespace

bool read_whole_file(const std::u16string& path, uint64_t max_size, std::vector<uint8_t>* bytes) {
  bytes->clear();
  OsFile file;
  FileOpenOptions options;
  options.access = FileAccess::read;
  options.share = share_read | share_write;
  if (!file.open(path, options)) return false;
  uint64_t size = 0;
  if (!file.size(&size)) return false;
  if (size > max_size) {
    set_last_error(error_file_too_large);
    return false;
  }
  bytes->resize(static_cast<size_t>(size));
  uint64_t at = 0;
  while (at < size) {
    const uint64_t left = size - at;
    const auto piece = static_cast<uint32_t>(left < (1u << 30) ? left : (1u << 30));
    uint32_t done = 0;
    if (!file.read(bytes->data() + at, piece, &done)) return false;
    if (done == 0) break;  // the file shrank meanwhile: what was there is the file
    at += done;
  }
  bytes->resize(static_cast<size_t>(at));
  return true;
}

bool weakly_canonical_path(const std::u16string& path, std::u16string* canonical) {
  std::u16string absolute;
  if (!absolute_path(path, &absolute)) return false;
  const std::filesystem::path given = as_path(absolute);
  // The longest part of the path that exists is resolved on disk, the rest only lexically.
  std::filesystem::path head = given;
  while (head.has_relative_path() && head.filename().empty()) head = head.parent_path();
  std::filesystem::path tail;
  for (;;) {
    PathInfo info;
    if (!path_info(as_text(head), &info)) return false;
    if (info.kind != PathKind::missing) break;
    if (!head.has_relative_path()) {
      *canonical = as_text(given.lexically_normal());
      return true;
    }
    tail = tail.empty() ? head.filename() : head.filename() / tail;
    head = head.parent_path();
  }
  std::u16string resolved;
  if (!canonical_path(as_text(head), &resolved)) return false;
  std::filesystem::path result = as_path(resolved);
  if (!tail.empty()) result = (result / tail).lexically_normal();
  *canonical = as_text(result);
  return true;
}

}  // namespace pelmora77::platform
