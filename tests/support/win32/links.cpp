// Folder links on Windows: junctions, made with FSCTL_SET_REPARSE_POINT on an empty folder.
#include <windows.h>
#include <winioctl.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/links.h"

namespace pelmora77::test {

bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code error;
  if (!std::filesystem::create_directory(link, error) || error) return false;
  const std::wstring substitute = L"\\??\\" + std::filesystem::absolute(target).wstring();
  const std::wstring print = std::filesystem::absolute(target).wstring();
  const size_t substitute_bytes = substitute.size() * sizeof(wchar_t);
  const size_t print_bytes = print.size() * sizeof(wchar_t);
  // Mount-point reparse data: tag, lengths, then both names, each followed by a NUL.
  const size_t path_buffer = substitute_bytes + sizeof(wchar_t) + print_bytes + sizeof(wchar_t);
  const size_t data_length = 8 + path_buffer;
  std::vector<unsigned char> buffer(8 + data_length, 0);
  const auto put16 = [&](size_t at, size_t value) {
    const auto v = static_cast<uint16_t>(value);
    std::memcpy(buffer.data() + at, &v, 2);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer.data(), &tag, 4);
  put16(4, data_length);
  put16(8, 0);
  put16(10, substitute_bytes);
  put16(12, substitute_bytes + sizeof(wchar_t));
  put16(14, print_bytes);
  std::memcpy(buffer.data() + 16, substitute.data(), substitute_bytes);
  std::memcpy(buffer.data() + 16 + substitute_bytes + sizeof(wchar_t), print.data(), print_bytes);

  const HANDLE handle =
      CreateFileW(link.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  const BOOL ok =
      DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                      static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  CloseHandle(handle);
  if (!ok) std::filesystem::remove(link, error);
  return ok != FALSE;
}

}  // namespace pelmora77::test
