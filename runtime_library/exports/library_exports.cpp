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

}  // namespace

extern "C" {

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

int32_t snapshot_read_chunk(uint32_t index, uint32_t offset_low, uint32_t offset_high,
                            uint8_t* buffer, uint32_t count, uint32_t* read, uint64_t* size) {
  const uint64_t offset = (static_cast<uint64_t>(offset_high) << 32) | offset_low;
  return read_chunk(process_snapshot(), index, offset, buffer, count, read, size);
}

int32_t snapshot_open(const char16_t* base_folder, const char16_t* mode, int32_t /*reserved*/,
                      char16_t* status, uint32_t status_capacity) {
  std::u16string text;
  int32_t result = 1;
  try {
    result =
        open_snapshot(process_snapshot(), base_folder ? base_folder : u"", mode ? mode : u"", text);
  } catch (...) {
    close_snapshot(process_snapshot());
    text = u"snapshot-open-failed";
    result = 3;
  }
  copy_status_text(text, status, status_capacity);
  return result;
}

void snapshot_close() { close_snapshot(process_snapshot()); }

}  // extern "C"

// The exports keep the signatures their host binds them with.
static_assert(std::is_same_v<decltype(&snapshot_find_entry), SnapshotFindEntryFunction>);
static_assert(std::is_same_v<decltype(&snapshot_read_chunk), SnapshotReadChunkFunction>);
static_assert(std::is_same_v<decltype(&snapshot_open), SnapshotOpenFunction>);
static_assert(std::is_same_v<decltype(&snapshot_close), SnapshotCloseFunction>);

}  // namespace pelmora77::runtime_library
