// The plain exports of the runtime library as its host binds them: the ordinal of each and the
// signature behind it. Strings are NUL-terminated UTF-16, 64-bit values travel as two 32-bit
// halves (low first), buffers belong to the caller, and every result is 0 on success.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelmora77::runtime_library {

// The plain functions are exported twice, at n and n + 14; hosts bind the second set.
inline constexpr uint32_t kRuntimeAbiVersionOrdinal = 2511;
inline constexpr uint32_t kSnapshotEntryCountOrdinal = 2512;
inline constexpr uint32_t kSnapshotFindEntryOrdinal = 2513;
inline constexpr uint32_t kSnapshotReadEntryOrdinal = 2514;
inline constexpr uint32_t kSnapshotReadChunkOrdinal = 2515;
inline constexpr uint32_t kSnapshotEntryInfoOrdinal = 2516;
inline constexpr uint32_t kDefinedContextFlagsOrdinal = 2517;
inline constexpr uint32_t kSnapshotMaxChunkOrdinal = 2522;
inline constexpr uint32_t kSnapshotCloseOrdinal = 2523;
inline constexpr uint32_t kSnapshotOpenOrdinal = 2524;
inline constexpr uint32_t kSnapshotOpenWithDirectoryOrdinal = 2528;
inline constexpr uint32_t kFirstSetOffset = 14;  // ordinal n - 14 is the same function as n
// The module procedure calls a host keeps when they are present (null while absent).
inline constexpr uint32_t kModuleCallOrdinals[] = {2518, 2521, 2519, 2520, 2527};

inline constexpr uint32_t kRuntimeAbiVersion = 0x00010001;

// Kinds of snapshot entries.
inline constexpr int32_t kStorageEntry = 1;
inline constexpr int32_t kStreamEntry = 2;

// The context bits that the four named context definitions set.
inline constexpr uint32_t kAccountContext = 1;
inline constexpr uint32_t kCalcContext = 2;
inline constexpr uint32_t kGeneralContext = 4;
inline constexpr uint32_t kTradeContext = 8;
inline constexpr uint32_t kAllContexts = 15;

// The exported names of the context definitions (free functions without arguments or result),
// in the order a host calls them, with the bit each sets.
struct ContextDefinitionExport {
  const char* name;
  uint32_t flag;
};
inline constexpr ContextDefinitionExport kContextDefinitionExports[] = {
    {"?DefineGeneralContext@@YAXXZ", kGeneralContext},
    {"?DefineCalcContext@@YAXXZ", kCalcContext},
    {"?DefineAccountContext@@YAXXZ", kAccountContext},
    {"?DefineTradeContext@@YAXXZ", kTradeContext},
};

// One record of a directory that the host hands over instead of the configuration file: the
// entry path, its kind (1 storage, 2 stream), its size (the high half must be 0) and the
// stream's bytes (null only for an empty stream or a storage). The names are copied; the bytes
// must stay valid and unchanged until the snapshot is closed or replaced. 24 bytes in the
// 32-bit program.
struct SnapshotDirectoryEntry {
  const char16_t* name = nullptr;
  int32_t kind = 0;
  uint64_t size = 0;
  const uint8_t* data = nullptr;
  uint32_t reserved = 0;
};
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(SnapshotDirectoryEntry) == 24);
static_assert(offsetof(SnapshotDirectoryEntry, size) == 8);
static_assert(offsetof(SnapshotDirectoryEntry, data) == 16);
#endif

using RuntimeAbiVersionFunction = uint32_t (*)();
using SnapshotEntryCountFunction = uint32_t (*)();
using DefinedContextFlagsFunction = uint32_t (*)();
using SnapshotMaxChunkFunction = uint32_t (*)();
using ContextDefinitionFunction = void (*)();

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

// The first 65,536 bytes at most of a stream; the length goes to *length (when given) before the
// buffer is looked at, so a null buffer asks for it (result 3).
using SnapshotReadEntryFunction = int32_t (*)(uint32_t index, uint8_t* buffer, uint32_t buffer_size,
                                              uint32_t* length);

// Kind and size (when asked for), then the entry's path with its terminator when it fits.
using SnapshotEntryInfoFunction = int32_t (*)(uint32_t index, char16_t* name, uint32_t capacity,
                                              int32_t* kind, uint64_t* size);

// Opens the snapshot from a directory the host hands over (1 without one).
using SnapshotOpenWithDirectoryFunction = int32_t (*)(const char16_t* base_folder,
                                                      const char16_t* mode, int32_t reserved,
                                                      const SnapshotDirectoryEntry* directory,
                                                      uint32_t count, char16_t* status,
                                                      uint32_t status_capacity);

}  // namespace pelmora77::runtime_library
