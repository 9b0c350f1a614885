// Windows file views: a read-only mapping object of the file and one read-only view of it.
#include "platform/file_view.h"

#include <windows.h>

namespace pelmora77::platform {

ReadOnlyFileView::~ReadOnlyFileView() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
  if (mapping_ != nullptr) CloseHandle(mapping_);
}

bool ReadOnlyFileView::map(const ReadOnlyFile& file, uint64_t size) {
  if (data_ != nullptr || size == 0 || size > SIZE_MAX) return false;
  const HANDLE handle = reinterpret_cast<HANDLE>(file.native_handle());
  const HANDLE mapping =
      CreateFileMappingW(handle, nullptr, PAGE_READONLY, static_cast<DWORD>(size >> 32),
                         static_cast<DWORD>(size & 0xFFFFFFFFu), nullptr);
  if (mapping == nullptr) return false;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size));
  if (view == nullptr) {
    CloseHandle(mapping);
    return false;
  }
  mapping_ = mapping;
  data_ = static_cast<const uint8_t*>(view);
  size_ = size;
  return true;
}

}  // namespace pelmora77::platform
