#include "storage/dbf/buffered_file_reader.h"

#include <algorithm>
#include <cstring>

namespace pelmora77::database {

size_t BufferedFileReader::read(void* target, size_t size) {
  auto* out = static_cast<uint8_t*>(target);
  size_t done = 0;
  while (done < size) {
    if (begin_ == end_) {
      // Large reads bypass the buffer.
      if (size - done >= buffer_.size()) {
        const auto got = file_.read_at(offset_, out + done, size - done);
        if (!got) return done;
        offset_ += *got;
        return done + *got;
      }
      const auto got = file_.read_at(offset_, buffer_.data(), buffer_.size());
      if (!got || *got == 0) return done;
      offset_ += *got;
      begin_ = 0;
      end_ = *got;
    }
    const size_t piece = std::min(size - done, end_ - begin_);
    std::memcpy(out + done, buffer_.data() + begin_, piece);
    begin_ += piece;
    done += piece;
  }
  return done;
}

}  // namespace pelmora77::database
