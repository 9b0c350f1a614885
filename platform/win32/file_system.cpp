// Windows folders and paths: GetFileAttributesExW, CreateDirectoryW, RemoveDirectoryW,
// FindFirstFileW/FindNextFileW and GetFinalPathNameByHandleW. Missing paths are
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
#include "platform/file_system.h"

#include <windows.h>

#include <string>

#include "platform/fault_injection.h"

namespace pelmora77::platform {
namespace {

std::wstring native(const std::u16string& path) { return std::wstring(path.begin(), path.end()); }

std::u16string from_native(const wchar_t* text, size_t length) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

bool fail_with(DWORD code) {
  SetLastError(code);
  return false;
}

bool is_missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
}

int64_t file_time(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime);
}

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool make_folder(const std::wstring& path, bool* created) {
  *created = false;
  if (CreateDirectoryW(path.c_str(), nullptr)) {
    *created = true;
    return true;
  }
  const DWORD error = GetLastError();
  if (error != ERROR_ALREADY_EXISTS) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return true;
  return fail_with(ERROR_ALREADY_EXISTS);
}

// Where the folders of a path start: after "C:\", "\\server\share\" or "\\?\C:\".
size_t first_folder_at(const std::wstring& path) {
  size_t at = 0;
  if (path.rfind(L"\\\\?\\", 0) == 0) at = 4;
  if (path.size() >= at + 2 && path[at + 1] == L':') return at + 2;
  if (at == 0 && path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    size_t separators = 0;
    for (size_t i = 2; i < path.size(); ++i) {
      if (is_separator(path[i]) && ++separators == 2) return i;
    }
    return path.size();
  }
  return at;
}

}  // namespace

bool path_info(const std::u16string& path, PathInfo* info) {
  if (fault::injected(fault::Operation::inspect)) return false;
  *info = PathInfo{};
  if (path.empty()) return fail_with(ERROR_FILE_NOT_FOUND);
  const std::wstring name = native(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
    return is_missing(GetLastError());
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A link: what it leads to counts, as it does for a file opened through it.
    const HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return is_missing(GetLastError());
    BY_HANDLE_FILE_INFORMATION target{};
    const bool ok = GetFileInformationByHandle(handle, &target) != FALSE;
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!ok) return fail_with(error);
    data.dwFileAttributes = target.dwFileAttributes;
    data.nFileSizeHigh = target.nFileSizeHigh;
    data.nFileSizeLow = target.nFileSizeLow;
    data.ftLastWriteTime = target.ftLastWriteTime;
  }
  const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool device = (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0;
  info->kind = folder ? PathKind::directory : device ? PathKind::unknown : PathKind::file;
  if (!folder) info->size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  info->write_time = file_time(data.ftLastWriteTime);
  return true;
}

bool create_folder(const std::u16string& path, bool* created) {
  *created = false;
  if (fault::injected(fault::Operation::create_folder)) return false;
  if (path.empty()) return fail_with(ERROR_PATH_NOT_FOUND);
  return make_folder(native(path), created);
}

bool create_folders(const std::u16string& path) {
  if (fault::injected(fault::Operation::create_folder)) return false;
  std::wstring name = native(path);
  if (name.empty()) return fail_with(ERROR_PATH_NOT_FOUND);
  while (name.size() > 1 && is_separator(name.back())) name.pop_back();
  // Each folder from the top down; those that exist are passed over.
  for (size_t at = first_folder_at(name) + 1; at <= name.size(); ++at) {
    if (at != name.size() && !is_separator(name[at])) continue;
    const std::wstring part = name.substr(0, at);
    bool created = false;
    if (!is_separator(part.back()) && !make_folder(part, &created)) return false;
  }
  return true;
}

bool remove_folder(const std::u16string& path) {
  if (fault::injected(fault::Operation::remove)) return false;
  if (path.empty()) return fail_with(ERROR_PATH_NOT_FOUND);
  return RemoveDirectoryW(native(path).c_str()) != FALSE;
}

bool list_folder(const std::u16string& path, std::vector<FolderEntry>* entries) {
  entries->clear();
  if (fault::injected(fault::Operation::list_folder)) return false;
  if (path.empty()) return fail_with(ERROR_PATH_NOT_FOUND);
  std::wstring pattern = native(path);
  if (!is_separator(pattern.back())) pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // An empty folder has at least "." and ".."; the root of a drive may have nothing at all.
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    FolderEntry entry;
    entry.name = from_native(name.c_str(), name.size());
    entry.reparse_point = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool device = (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0;
    entry.kind = folder ? PathKind::directory : device ? PathKind::unknown : PathKind::file;
    entries->push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return fail_with(error);
  return true;
}

bool list_folder_names(const std::u16string& path, std::vector<std::u16string>* names) {
  names->clear();
  std::vector<FolderEntry> entries;
  if (!list_folder(path, &entries)) return false;
  for (auto& entry : entries) names->push_back(std::move(entry.name));
  return true;
}

bool absolute_path(const std::u16string& path, std::u16string* absolute) {
  if (path.empty()) return fail_with(ERROR_PATH_NOT_FOUND);
  const std::wstring name = native(path);
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD length =
      GetFullPathNameW(name.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (length >= buffer.size()) {
    buffer.assign(length + 1, L'\0');
    length =
        GetFullPathNameW(name.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  }
  if (length == 0) return false;
  if (length >= buffer.size()) return fail_with(ERROR_MORE_DATA);
  *absolute = from_native(buffer.c_str(), length);
  return true;
}

bool canonical_path(const std::u16string& path, std::u16string* canonical) {
  if (fault::injected(fault::Operation::inspect)) return false;
  if (path.empty()) return fail_with(ERROR_FILE_NOT_FOUND);
  // Backup semantics let the same call open a folder.
  const HANDLE handle = CreateFileW(native(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                           FILE_NAME_NORMALIZED);
  if (length >= buffer.size()) {
    buffer.assign(length + 1, L'\0');
    length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                       FILE_NAME_NORMALIZED);
  }
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (length == 0 || length >= buffer.size())
    return fail_with(length == 0 ? error : ERROR_MORE_DATA);
  buffer.resize(length);
  // The system answers in its long-path spelling; callers compare with ordinary paths.
  if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    buffer = L"\\" + buffer.substr(7);
  } else if (buffer.rfind(L"\\\\?\\", 0) == 0) {
    buffer = buffer.substr(4);
  }
  *canonical = from_native(buffer.c_str(), buffer.size());
  return true;
}

}  // namespace pelmora77::platform
