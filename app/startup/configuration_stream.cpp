// Chunked reads of snapshot entries with strict checks on every answer of the library.
#include "app/startup/configuration_stream.h"

#include <algorithm>

namespace pelmora77 {

bool read_configuration_stream(platform::SharedLibraryHandle runtime_library, uint32_t entry,
                               uint64_t max_size, std::vector<uint8_t>* bytes, uint64_t* size) {
  if (runtime_library == nullptr) return false;
  const auto read_chunk =
      reinterpret_cast<runtime_library::SnapshotReadChunkFunction>(platform::find_export_by_ordinal(
          runtime_library, runtime_library::kSnapshotReadChunkOrdinal));
  return read_configuration_stream_with(read_chunk, entry, max_size, bytes, size);
}

bool read_configuration_stream_with(runtime_library::SnapshotReadChunkFunction read_chunk,
                                    uint32_t entry, uint64_t max_size, std::vector<uint8_t>* bytes,
                                    uint64_t* size) {
  if (read_chunk == nullptr || bytes == nullptr || size == nullptr) return false;
  uint32_t delivered = 1;
  uint64_t total = 0;
  if (read_chunk(entry, 0, 0, nullptr, 0, &delivered, &total) != 0 || delivered != 0) {
    return false;
  }
  if (total > max_size || total > UINT32_MAX) return false;
  bytes->assign(static_cast<size_t>(total), 0);
  for (uint64_t offset = 0; offset < total;) {
    const uint32_t count =
        static_cast<uint32_t>(std::min<uint64_t>(total - offset, kSnapshotChunkSize));
    uint32_t got = 0;
    uint64_t reported = 0;
    if (read_chunk(entry, static_cast<uint32_t>(offset), static_cast<uint32_t>(offset >> 32),
                   bytes->data() + offset, count, &got, &reported) != 0) {
      return false;
    }
    if (reported != total || got != count) return false;
    offset += count;
  }
  *size = total;
  return true;
}

}  // namespace pelmora77
