// The runtime library's plain C exports over the one process-wide snapshot. No exception leaves
// an export: a failure inside one is its error result.
#include "runtime_library/exports/library_exports.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "runtime_library/configuration_snapshot.h"

namespace pelmora77::runtime_library {
namespace {

ConfigurationSnapshot& process_snapshot() {
  static ConfigurationSnapshot snapshot;
  return snapshot;
}

// At most capacity - 1 characters and a terminator; nothing without a buffer.
void copy_status_text(const std::u16string& text, char16_t* buffer, uint32_t capacity) {
  if (buffer == nullptr || capacity == 0) return;
  const size_t count = std::min<size_t>(text.size(), capacity - 1);
  std::copy_n(text.begin(), count, buffer);
  buffer[count] = u'\0';
}

// Opens from the configuration file (no directory) or from the host's directory; an exception
// inside leaves the snapshot closed.
int32_t open_with(const char16_t* base_folder, const char16_t* mode,
                  const SnapshotDirectoryEntry* directory, uint32_t count, char16_t* status,
                  uint32_t status_capacity) {
  std::u16string text;
  int32_t result = 1;
  ConfigurationSnapshot& snapshot = process_snapshot();
  try {
    const std::u16string folder = base_folder ? base_folder : u"";
    const std::u16string mode_text = mode ? mode : u"";
    result = directory == nullptr ? open_snapshot(snapshot, folder, mode_text, text)
                                  : open_snapshot_with_directory(snapshot, folder, mode_text,
                                                                 directory, count, text);
  } catch (...) {
    const uint32_t flags = snapshot.context_flags;
    close_snapshot(snapshot);
    snapshot.context_flags = flags;
    text = u"snapshot-open-failed";
    result = 3;
  }
  copy_status_text(text, status, status_capacity);
  return result;
}

}  // namespace

extern "C" {

uint32_t runtime_abi_version() { return kRuntimeAbiVersion; }

uint32_t snapshot_entry_count() {
  const ConfigurationSnapshot& snapshot = process_snapshot();
  return snapshot.open ? static_cast<uint32_t>(snapshot.entries.size()) : 0;
}

int32_t snapshot_find_entry(const char16_t* name, uint32_t* index) {
  if (name == nullptr || name[0] == u'\0' || index == nullptr) {
    return process_snapshot().open ? kSnapshotBadArgument : kSnapshotNotOpen;
  }
  try {
    return find_entry(process_snapshot(), std::u16string(name), *index);
  } catch (...) {
    return kSnapshotBadArgument;
  }
}

int32_t snapshot_read_entry(uint32_t index, uint8_t* buffer, uint32_t buffer_size,
                            uint32_t* length) {
  return read_entry(process_snapshot(), index, buffer, buffer_size, length);
}

int32_t snapshot_entry_info(uint32_t index, char16_t* name, uint32_t capacity, int32_t* kind,
                            uint64_t* size) {
  return entry_info(process_snapshot(), index, name, capacity, kind, size);
}

uint32_t defined_context_flags() { return process_snapshot().context_flags; }

uint32_t snapshot_max_chunk() { return kMaxChunk; }

int32_t snapshot_read_chunk(uint32_t index, uint32_t offset_low, uint32_t offset_high,
                            uint8_t* buffer, uint32_t count, uint32_t* read, uint64_t* size) {
  const uint64_t offset = (static_cast<uint64_t>(offset_high) << 32) | offset_low;
  return read_chunk(process_snapshot(), index, offset, buffer, count, read, size);
}

int32_t snapshot_open(const char16_t* base_folder, const char16_t* mode, int32_t /*reserved*/,
                      char16_t* status, uint32_t status_capacity) {
  return open_with(base_folder, mode, nullptr, 0, status, status_capacity);
}

int32_t snapshot_open_with_directory(const char16_t* base_folder, const char16_t* mode,
                                     int32_t /*reserved*/, const SnapshotDirectoryEntry* directory,
                                     uint32_t count, char16_t* status, uint32_t status_capacity) {
  if (directory == nullptr || count == 0) {
    copy_status_text(u"snapshot-directory-unavailable", status, status_capacity);
    return 1;
  }
  return open_with(base_folder, mode, directory, count, status, status_capacity);
}

void snapshot_close() { close_snapshot(process_snapshot()); }

void define_account_context() { process_snapshot().context_flags |= kAccountContext; }
void define_calc_context() { process_snapshot().context_flags |= kCalcContext; }
void define_general_context() { process_snapshot().context_flags |= kGeneralContext; }
void define_trade_context() { process_snapshot().context_flags |= kTradeContext; }

}  // extern "C"

// The exports keep the signatures their host binds them with.
static_assert(std::is_same_v<decltype(&snapshot_find_entry), SnapshotFindEntryFunction>);
static_assert(std::is_same_v<decltype(&snapshot_read_chunk), SnapshotReadChunkFunction>);
static_assert(std::is_same_v<decltype(&snapshot_open), SnapshotOpenFunction>);
static_assert(std::is_same_v<decltype(&snapshot_close), SnapshotCloseFunction>);
static_assert(std::is_same_v<decltype(&runtime_abi_version), RuntimeAbiVersionFunction>);
static_assert(std::is_same_v<decltype(&snapshot_entry_count), SnapshotEntryCountFunction>);
static_assert(std::is_same_v<decltype(&snapshot_read_entry), SnapshotReadEntryFunction>);
static_assert(std::is_same_v<decltype(&snapshot_entry_info), SnapshotEntryInfoFunction>);
static_assert(std::is_same_v<decltype(&defined_context_flags), DefinedContextFlagsFunction>);
static_assert(std::is_same_v<decltype(&snapshot_max_chunk), SnapshotMaxChunkFunction>);
static_assert(
    std::is_same_v<decltype(&snapshot_open_with_directory), SnapshotOpenWithDirectoryFunction>);
static_assert(std::is_same_v<decltype(&define_account_context), ContextDefinitionFunction>);

}  // namespace pelmora77::runtime_library
