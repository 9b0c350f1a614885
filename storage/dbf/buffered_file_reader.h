// Sequential reads of a shared read-only file through one buffer: table scans read record after
// record after a single positioning, so they go through here instead of one system call per
// record. A short result means the end of the file (or a read error, which callers treat alike).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file.h"

namespace pelmora77::database {

class BufferedFileReader {
 public:
  explicit BufferedFileReader(const platform::ReadOnlyFile& file, size_t buffer_size = 1 << 16)
      : file_(file), buffer_(buffer_size) {}

  // Moves the read position; the buffer is dropped.
  void seek(uint64_t offset) {
    offset_ = offset;
    begin_ = end_ = 0;
  }

  // Copies up to size bytes from the current position; returns the number copied.
  size_t read(void* target, size_t size);

 private:
  const platform::ReadOnlyFile& file_;
  std::vector<uint8_t> buffer_;
  uint64_t offset_ = 0;  // file offset of buffer_[end_]
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace pelmora77::database
