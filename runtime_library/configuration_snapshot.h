// The runtime library's configuration snapshot: the directory of a base's configuration file,
// taken when the host opens the snapshot, whose entries the host then finds by path and reads in
// ranged chunks. Small streams are held in memory; the others are read again from the file on
// demand. Every operation answers a fixed result code and never throws to its caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora77::runtime_library {

inline constexpr int32_t kStorageEntry = 1;
inline constexpr int32_t kStreamEntry = 2;

inline constexpr uint32_t kMaxEntries = 100000;
inline constexpr uint32_t kMaxStorageDepth = 32;
inline constexpr uint64_t kMaxHeldStream = 4194304;
inline constexpr uint64_t kHeldStreamBudget = 33554432;
inline constexpr uint32_t kPreviewSize = 65536;
inline constexpr uint32_t kMaxChunk = 65536;

struct SnapshotEntry {
  std::u16string name;  // "Storage/Stream", no leading separator
  int32_t kind = 0;     // kStorageEntry or kStreamEntry
  uint64_t size = 0;    // as the directory reports it (0 for storages)
  std::vector<uint8_t> preview;
  std::vector<uint8_t> content;  // the whole stream when it is held
  bool held = false;
};

struct ConfigurationSnapshot {
  std::u16string base_folder;
  bool open = false;
  std::vector<SnapshotEntry> entries;
  uint32_t context_flags = 0;
};

// Result codes of the snapshot operations.
enum SnapshotResult : int32_t {
  kSnapshotOk = 0,
  kSnapshotNotOpen = 1,
  kSnapshotNotFound = 2,  // find: no such entry; chunk: no such index
  kSnapshotBadArgument = 3,
  kSnapshotNotStream = 4,
  kSnapshotOffsetBeyondEnd = 5,
  kSnapshotReadFailed = 6,
};

// Opens the snapshot of the base folder for the mode text (";authority=Src" or ";authority=MD",
// optionally ";force-md=1"): 0 opened, 1 not a base or no mode, 2 authority missing, ambiguous
// or forced without MD, 3 the configuration could not be read. The status text says why or
// what was opened. Results 1 and 2 leave the snapshot as it was; 3 leaves it closed and empty.
int32_t open_snapshot(ConfigurationSnapshot& snapshot, const std::u16string& base_folder,
                      const std::u16string& mode, std::u16string& status);

// Back to closed and empty, context flags cleared.
void close_snapshot(ConfigurationSnapshot& snapshot);

// The lowest index whose name equals the path exactly.
int32_t find_entry(const ConfigurationSnapshot& snapshot, const std::u16string& name,
                   uint32_t& index);

// Up to count (at most kMaxChunk) bytes of a stream at the offset into the buffer; *read and
// *size receive the bytes delivered and the entry's size. A count of 0 (null buffer allowed)
// asks for the size only.
int32_t read_chunk(const ConfigurationSnapshot& snapshot, uint32_t index, uint64_t offset,
                   uint8_t* buffer, uint32_t count, uint32_t* read, uint64_t* size);

// The directory of the configuration file "1Zu7.MD" in the base folder; an empty message on
// success, else what failed.
std::u16string read_configuration_directory(const std::u16string& base_folder,
                                            std::vector<SnapshotEntry>& entries, uint32_t& streams,
                                            uint32_t& storages);

}  // namespace pelmora77::runtime_library
