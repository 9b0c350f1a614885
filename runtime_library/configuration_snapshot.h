// The runtime library's configuration snapshot: the directory of a base's configuration file,
// taken when the host opens the snapshot (or handed over by the host), whose entries the host
// then finds by path and reads in ranged chunks. Small streams are held in memory; for the
// others the snapshot keeps where their bytes lie in the file and opens the file again for each
// ranged read, so that no handle stays on the configuration file between calls. Every operation
// answers a fixed result code and never throws to its caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "metadata/compound/compound_document.h"
#include "metadata/interfaces/runtime_library_exports.h"

namespace pelmora77::runtime_library {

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
  // A stream not held: where its bytes lie in the configuration file.
  std::vector<compound_document::Extent> extents;
  // An entry of a directory handed over by the host: its bytes stay the host's.
  const uint8_t* caller_data = nullptr;
  bool caller_supplied = false;
};

// The configuration file as it was when the snapshot read its directory; a ranged read refuses a
// file that has changed since, whose sectors no longer hold the streams listed.
struct ConfigurationFileStamp {
  uint64_t size = 0;
  int64_t write_time = 0;
};

struct ConfigurationSnapshot {
  std::u16string base_folder;
  bool open = false;
  std::vector<SnapshotEntry> entries;
  uint32_t context_flags = 0;
  ConfigurationFileStamp file;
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

// The same open with the MD authority's directory taken from the host's records in place of the
// configuration file (more than kMaxEntries records or an invalid record give result 3).
int32_t open_snapshot_with_directory(ConfigurationSnapshot& snapshot,
                                     const std::u16string& base_folder, const std::u16string& mode,
                                     const SnapshotDirectoryEntry* directory, uint32_t count,
                                     std::u16string& status);

// Back to closed and empty, context flags cleared.
void close_snapshot(ConfigurationSnapshot& snapshot);

// The lowest index whose name equals the path exactly.
int32_t find_entry(const ConfigurationSnapshot& snapshot, const std::u16string& name,
                   uint32_t& index);

// The preview of a stream (at most kPreviewSize bytes) into the buffer; *length (when given)
// receives its length before the buffer is checked.
int32_t read_entry(const ConfigurationSnapshot& snapshot, uint32_t index, uint8_t* buffer,
                   uint32_t buffer_size, uint32_t* length);

// Kind and size (when asked for), then the path with its terminator when capacity allows it;
// otherwise an empty name and kSnapshotBadArgument.
int32_t entry_info(const ConfigurationSnapshot& snapshot, uint32_t index, char16_t* name,
                   uint32_t capacity, int32_t* kind, uint64_t* size);

// Up to count (at most kMaxChunk) bytes of a stream at the offset into the buffer; *read and
// *size receive the bytes delivered and the entry's size. A count of 0 (null buffer allowed)
// asks for the size only.
int32_t read_chunk(const ConfigurationSnapshot& snapshot, uint32_t index, uint64_t offset,
                   uint8_t* buffer, uint32_t count, uint32_t* read, uint64_t* size);

// The directory of the configuration file "1Zu7.MD" in the base folder; an empty message on
// success, else what failed. *stamp (when given) receives the file's size and write time.
std::u16string read_configuration_directory(const std::u16string& base_folder,
                                            std::vector<SnapshotEntry>& entries, uint32_t& streams,
                                            uint32_t& storages,
                                            ConfigurationFileStamp* stamp = nullptr);

// count bytes of a stream that is not held, at the offset, read again from the configuration
// file, which is opened for this read only. False when the file changed or the read fell short.
bool read_stream_range(const ConfigurationSnapshot& snapshot, const SnapshotEntry& entry,
                       uint64_t offset, uint8_t* buffer, uint32_t count);

}  // namespace pelmora77::runtime_library
