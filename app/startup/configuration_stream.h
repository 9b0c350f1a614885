// Whole entries of the runtime library's configuration snapshot, read through its ranged
// chunk export: the size first, then chunks of at most 0x10000 bytes at increasing offsets,
// each required to come back complete and with the same total, so that an entry that changes
// or is cut short while it is read is never taken for complete.
#pragma once

#include <cstdint>
#include <vector>

#include "metadata/interfaces/runtime_library_exports.h"
#include "platform/shared_library.h"

namespace pelmora77 {

inline constexpr uint32_t kSnapshotChunkSize = 0x10000;

// Binds the chunk export (ordinal 2515) of the library and reads the entry with it. False when
// the handle, the outputs or the export are missing, the entry is larger than max_size (or
// than 32 bits), or any chunk fails; the bytes may then hold part of the entry.
bool read_configuration_stream(platform::SharedLibraryHandle runtime_library, uint32_t entry,
                               uint64_t max_size, std::vector<uint8_t>* bytes, uint64_t* size);

// The same read with a chunk function already bound.
bool read_configuration_stream_with(runtime_library::SnapshotReadChunkFunction read_chunk,
                                    uint32_t entry, uint64_t max_size, std::vector<uint8_t>* bytes,
                                    uint64_t* size);

}  // namespace pelmora77
