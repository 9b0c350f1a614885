// The native stand-in for numbered exports: one exported table of (ordinal, function) records,
// ended by ordinal 0, which the platform layer searches by number.
#include "platform/shared_library.h"
#include "runtime_library/exports/library_exports.h"

namespace pelmora77::runtime_library {
namespace {

template <typename Function>
void* address(Function function) {
  return reinterpret_cast<void*>(function);
}

}  // namespace

extern "C" __attribute__((visibility("default")))
const platform::SharedLibraryOrdinal pelmora_ordinal_exports[] = {
    {kSnapshotFindEntryOrdinal, address(&snapshot_find_entry)},
    {kSnapshotReadChunkOrdinal, address(&snapshot_read_chunk)},
    {kSnapshotCloseOrdinal, address(&snapshot_close)},
    {kSnapshotOpenOrdinal, address(&snapshot_open)},
    {0, nullptr},
};

}  // namespace pelmora77::runtime_library
