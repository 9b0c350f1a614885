// Windows files through CreateFileW, ReadFile/WriteFile at the file pointer, LockFileEx with
// LOCKFILE_FAIL_IMMEDIATELY and MoveFileExW; the system itself gives the behaviour promised in
// the header.
#include "platform/os_file.h"

#include <windows.h>

#include "platform/fault_injection.h"

namespace pelmora77::platform {

uint32_t last_error() { return GetLastError(); }
void set_last_error(uint32_t code) { SetLastError(code); }

namespace {

const wchar_t* wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

DWORD disposition_code(FileDisposition disposition) {
  switch (disposition) {
    case FileDisposition::open_existing:
      return OPEN_EXISTING;
    case FileDisposition::open_always:
      return OPEN_ALWAYS;
    case FileDisposition::create_new:
      return CREATE_NEW;
    case FileDisposition::create_always:
      return CREATE_ALWAYS;
  }
  return OPEN_EXISTING;
}

OVERLAPPED at_offset(uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

}  // namespace

OsFile::~OsFile() { close(); }

OsFile::OsFile(OsFile&& other) noexcept : handle_(other.handle_) {
  other.handle_ = INVALID_HANDLE_VALUE;
}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = INVALID_HANDLE_VALUE;
  }
  return *this;
}

bool OsFile::open(const std::u16string& path, const FileOpenOptions& options) {
  close();
  if (fault::injected(fault::Operation::open)) return false;
  DWORD access = 0;
  if (static_cast<uint32_t>(options.access) & static_cast<uint32_t>(FileAccess::read))
    access |= GENERIC_READ;
  if (static_cast<uint32_t>(options.access) & static_cast<uint32_t>(FileAccess::write))
    access |= GENERIC_WRITE;
  DWORD share = 0;
  if (options.share & share_read) share |= FILE_SHARE_READ;
  if (options.share & share_write) share |= FILE_SHARE_WRITE;
  if (options.share & share_delete) share |= FILE_SHARE_DELETE;
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (options.write_through) attributes |= FILE_FLAG_WRITE_THROUGH;
  if (options.random_access) attributes |= FILE_FLAG_RANDOM_ACCESS;
  HANDLE handle = CreateFileW(wide(path), access, share, nullptr,
                              disposition_code(options.disposition), attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = handle;
  return true;
}

bool OsFile::open_private_temporary(const std::u16string& prefix) {
  close();
  if (fault::injected(fault::Operation::open)) return false;
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length > MAX_PATH) return false;
  wchar_t name[MAX_PATH + 1] = {};
  if (GetTempFileNameW(folder, wide(prefix), 0, name) == 0) return false;
  HANDLE handle =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD saved = GetLastError();
    DeleteFileW(name);
    SetLastError(saved);
    return false;
  }
  handle_ = handle;
  return true;
}

bool OsFile::is_open() const { return handle_ != INVALID_HANDLE_VALUE; }

void OsFile::close() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  const DWORD saved = GetLastError();
  CloseHandle(handle_);
  SetLastError(saved);
  handle_ = INVALID_HANDLE_VALUE;
}

bool OsFile::read(void* buffer, uint32_t size, uint32_t* done) {
  *done = 0;
  if (fault::injected(fault::Operation::read)) return false;
  DWORD got = 0;
  const BOOL ok = ReadFile(handle_, buffer, size, &got, nullptr);
  *done = got;
  return ok != FALSE;
}

bool OsFile::write(const void* buffer, uint32_t size, uint32_t* done) {
  *done = 0;
  if (fault::injected(fault::Operation::write)) return fault::injected_write_result();
  DWORD put = 0;
  const BOOL ok = WriteFile(handle_, buffer, size, &put, nullptr);
  *done = put;
  return ok != FALSE;
}

bool OsFile::seek(uint64_t offset) {
  LARGE_INTEGER distance{};
  distance.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN) != FALSE;
}

bool OsFile::position(uint64_t* offset) {
  LARGE_INTEGER zero{};
  LARGE_INTEGER at{};
  if (!SetFilePointerEx(handle_, zero, &at, FILE_CURRENT)) return false;
  *offset = static_cast<uint64_t>(at.QuadPart);
  return true;
}

bool OsFile::size(uint64_t* size) {
  LARGE_INTEGER value{};
  if (!GetFileSizeEx(handle_, &value)) return false;
  if (value.QuadPart < 0) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  *size = static_cast<uint64_t>(value.QuadPart);
  return true;
}

bool OsFile::set_end_of_file() {
  if (fault::injected(fault::Operation::write)) return false;
  return SetEndOfFile(handle_) != FALSE;
}

bool OsFile::flush() {
  if (fault::injected(fault::Operation::flush)) return false;
  return FlushFileBuffers(handle_) != FALSE;
}

bool OsFile::id(FileId* id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle_, &info)) return false;
  *id = FileId{info.dwVolumeSerialNumber,
               (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return true;
}

bool OsFile::lock_range(uint64_t offset, uint64_t length, bool exclusive) {
  if (fault::injected(fault::Operation::lock)) return false;
  OVERLAPPED overlapped = at_offset(offset);
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
  if (exclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
  return LockFileEx(handle_, flags, 0, static_cast<DWORD>(length & 0xFFFFFFFFu),
                    static_cast<DWORD>(length >> 32), &overlapped) != FALSE;
}

bool OsFile::unlock_range(uint64_t offset, uint64_t length) {
  OVERLAPPED overlapped = at_offset(offset);
  return UnlockFileEx(handle_, 0, static_cast<DWORD>(length & 0xFFFFFFFFu),
                      static_cast<DWORD>(length >> 32), &overlapped) != FALSE;
}

bool move_file(const std::u16string& from, const std::u16string& to, MoveOptions options) {
  if (fault::injected(fault::Operation::move)) return false;
  DWORD flags = 0;
  if (options.replace) flags |= MOVEFILE_REPLACE_EXISTING;
  if (options.write_through) flags |= MOVEFILE_WRITE_THROUGH;
  return MoveFileExW(wide(from), wide(to), flags) != FALSE;
}

bool flush_folder(const std::u16string& /*path*/) {
  return !fault::injected(fault::Operation::flush);
}

bool delete_file(const std::u16string& path) {
  if (fault::injected(fault::Operation::remove)) return false;
  return DeleteFileW(wide(path)) != FALSE;
}

// Opened for no access with every sharing mode, so that the query disturbs no other opener;
// FILE_FLAG_BACKUP_SEMANTICS lets it open a folder as well.
bool file_id(const std::u16string& path, FileId* id) {
  if (fault::injected(fault::Operation::inspect)) return false;
  HANDLE handle = CreateFileW(wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_PATH_NOT_FOUND) SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL ok = GetFileInformationByHandle(handle, &info);
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (!ok) {
    SetLastError(error);
    return false;
  }
  *id = FileId{info.dwVolumeSerialNumber,
               (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return true;
}

}  // namespace pelmora77::platform
