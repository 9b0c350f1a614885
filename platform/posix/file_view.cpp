// Native file views: one shared read-only mmap of the file's start.
#include "platform/file_view.h"

#include <sys/mman.h>

#include <cstdint>

namespace pelmora77::platform {

ReadOnlyFileView::~ReadOnlyFileView() {
  if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
}

bool ReadOnlyFileView::map(const ReadOnlyFile& file, uint64_t size) {
  if (data_ != nullptr || size == 0 || size > SIZE_MAX) return false;
  void* view = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED,
                      static_cast<int>(file.native_handle()), 0);
  if (view == MAP_FAILED) return false;
  data_ = static_cast<const uint8_t*>(view);
  size_ = size;
  return true;
}

}  // namespace pelmora77::platform
