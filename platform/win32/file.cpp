#include "platform/file.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "platform/os_file.h"

namespace pelmora77::platform {
namespace {

std::wstring native(std::u16string_view path) { return std::wstring(path.begin(), path.end()); }

HANDLE as_handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

int64_t file_handle_time(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime);
}

}  // namespace

std::optional<FileInfo> file_info(std::u16string_view path) {
  FileId ignored;
  return file_info(path, &ignored);
}

std::optional<FileInfo> file_info(std::u16string_view path, FileId* id) {
  if (path.empty()) return std::nullopt;
  // Opening the file (rather than asking for its attributes) follows links to the file itself.
  const HANDLE handle = CreateFileW(native(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool ok = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (!ok || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  const uint64_t size =
      (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  *id =
      FileId{information.dwVolumeSerialNumber,
             (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  return FileInfo{size, file_handle_time(information.ftLastWriteTime)};
}

bool held_files_can_be_replaced() { return false; }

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
  const HANDLE handle = CreateFileW(native(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(handle);
  return true;
}

bool ReadOnlyFile::is_open() const { return handle_ != -1; }

void ReadOnlyFile::close() {
  if (handle_ != -1) CloseHandle(as_handle(handle_));
  handle_ = -1;
}

std::optional<size_t> ReadOnlyFile::read_at(uint64_t offset, void* buffer, size_t size) const {
  if (handle_ == -1) return std::nullopt;
  size_t done = 0;
  while (done < size) {
    const uint64_t at = offset + done;
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    overlapped.OffsetHigh = static_cast<DWORD>(at >> 32);
    const size_t left = size - done;
    const DWORD piece = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(as_handle(handle_), static_cast<char*>(buffer) + done, piece, &got,
                  &overlapped)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return std::nullopt;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::optional<uint64_t> ReadOnlyFile::size() const {
  LARGE_INTEGER size{};
  if (handle_ == -1 || !GetFileSizeEx(as_handle(handle_), &size)) return std::nullopt;
  return static_cast<uint64_t>(size.QuadPart);
}

std::optional<std::u16string> local_app_data_folder() {
  PWSTR folder = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) {
    if (folder != nullptr) CoTaskMemFree(folder);
    return std::nullopt;
  }
  const std::wstring text(folder);
  CoTaskMemFree(folder);
  return std::u16string(text.begin(), text.end());
}

std::u16string temp_folder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return u".";
  return std::u16string(buffer, buffer + length);
}

}  // namespace pelmora77::platform
