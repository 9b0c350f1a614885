// Windows folder watch: FindFirstChangeNotificationW with names, sizes and last-write times,
// polled with a zero-time-out wait; the drive type comes from GetDriveTypeW on the path's root.
#include "platform/directory_change_watch.h"

#include <windows.h>

namespace pelmora77::platform {
namespace {

constexpr DWORD kWatchFilter =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

std::wstring watch_native(const std::u16string& path) {
  return std::wstring(path.begin(), path.end());
}

bool is_watch_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:\" of a drive path, "\\server\share\" of a network path, empty otherwise.
std::wstring root_of(const std::wstring& path) {
  if (path.size() >= 3 && path[1] == L':' && is_watch_separator(path[2])) return path.substr(0, 3);
  if (path.size() < 2 || !is_watch_separator(path[0]) || !is_watch_separator(path[1])) return {};
  size_t separators = 0;
  for (size_t i = 2; i < path.size(); ++i) {
    if (!is_watch_separator(path[i])) continue;
    if (++separators == 2) return path.substr(0, i + 1);
  }
  return path + L"\\";
}

}  // namespace

std::unique_ptr<DirectoryChangeWatch> DirectoryChangeWatch::open(
    const std::u16string& absolute_folder) {
  const HANDLE handle =
      FindFirstChangeNotificationW(watch_native(absolute_folder).c_str(), FALSE, kWatchFilter);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return nullptr;
  return std::unique_ptr<DirectoryChangeWatch>(new DirectoryChangeWatch(handle));
}

DirectoryChangeWatch::~DirectoryChangeWatch() { FindCloseChangeNotification(handle_); }

DirectoryChangeWatch::Poll DirectoryChangeWatch::poll() {
  switch (WaitForSingleObject(handle_, 0)) {
    case WAIT_TIMEOUT:
      return Poll::quiet;
    case WAIT_OBJECT_0:
      return Poll::signalled;
    default:
      return Poll::failed;
  }
}

bool DirectoryChangeWatch::rearm() { return FindNextChangeNotification(handle_) != FALSE; }

bool is_fixed_drive(const std::u16string& absolute_path) {
  const std::wstring root = root_of(watch_native(absolute_path));
  return !root.empty() && GetDriveTypeW(root.c_str()) == DRIVE_FIXED;
}

}  // namespace pelmora77::platform
