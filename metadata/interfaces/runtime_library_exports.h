// The plain exports of the runtime library as its host binds them: the ordinal of each and the
// signature behind it. Strings are NUL-terminated UTF-16, 64-bit values travel as two 32-bit
// halves (low first), buffers belong to the caller, and every result is 0 on success.
#pragma once

#include <cstdint>

namespace pelmora77::runtime_library {

inline constexpr uint32_t kSnapshotFindEntryOrdinal = 2513;
inline constexpr uint32_t kSnapshotReadChunkOrdinal = 2515;
inline constexpr uint32_t kSnapshotCloseOrdinal = 2523;
inline constexpr uint32_t kSnapshotOpenOrdinal = 2524;

// Entry path -> its index: 0 found, 1 no snapshot is open, 2 not found, 3 bad argument.
using SnapshotFindEntryFunction = int32_t (*)(const char16_t* name, uint32_t* index);

// Reads count bytes (at most 0x10000) of an entry at a 64-bit offset; *read and *size receive
// the bytes delivered and the entry's total size. A null buffer with count 0 asks for the size.
using SnapshotReadChunkFunction = int32_t (*)(uint32_t index, uint32_t offset_low,
                                              uint32_t offset_high, uint8_t* buffer, uint32_t count,
                                              uint32_t* read, uint64_t* size);

// Opens the snapshot of a base folder for a mode text; the status text goes to the buffer.
using SnapshotOpenFunction = int32_t (*)(const char16_t* base_folder, const char16_t* mode,
                                         int32_t reserved, char16_t* status,
                                         uint32_t status_capacity);

using SnapshotCloseFunction = void (*)();

}  // namespace pelmora77::runtime_library
