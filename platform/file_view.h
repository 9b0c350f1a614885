// A read-only view of the start of an open file, mapped into memory (CreateFileMappingW and
// MapViewOfFile on Windows, mmap natively). A refused mapping is no error for callers: they read
// the file through its handle instead. The view reflects writes made to the file in place;
// files are replaced by moving a new file over them, which leaves the viewed file intact.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace pelmora77::platform {

class ReadOnlyFileView {
 public:
  ReadOnlyFileView() = default;
  ~ReadOnlyFileView();
  ReadOnlyFileView(const ReadOnlyFileView&) = delete;
  ReadOnlyFileView& operator=(const ReadOnlyFileView&) = delete;

  // Maps the first size bytes of the file (size > 0); false when the system refuses.
  bool map(const ReadOnlyFile& file, uint64_t size);
  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  void* mapping_ = nullptr;  // the mapping object on Windows
};

}  // namespace pelmora77::platform
