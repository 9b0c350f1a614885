// The native stand-in for numbered and decorated exports: one exported table of (ordinal,
// function) records, ended by ordinal 0, and one of (name, function) records for the names a
// shared object cannot carry, ended by a null name; the platform layer searches both.
#include "platform/shared_library.h"
#include "runtime_library/exports/library_exports.h"

namespace pelmora77::runtime_library {
namespace {

template <typename Function>
void* address(Function function) {
  return reinterpret_cast<void*>(function);
}

}  // namespace

// Each plain function at n and at n + 14, as the Windows library numbers them.
extern "C" __attribute__((visibility("default")))
const platform::SharedLibraryOrdinal pelmora_ordinal_exports[] = {
    {2497, address(&runtime_abi_version)},
    {2498, address(&snapshot_entry_count)},
    {2499, address(&snapshot_find_entry)},
    {2500, address(&snapshot_read_entry)},
    {2501, address(&snapshot_read_chunk)},
    {2502, address(&snapshot_entry_info)},
    {2503, address(&defined_context_flags)},
    {2508, address(&snapshot_max_chunk)},
    {2509, address(&snapshot_close)},
    {2510, address(&snapshot_open)},
    {kRuntimeAbiVersionOrdinal, address(&runtime_abi_version)},
    {kSnapshotEntryCountOrdinal, address(&snapshot_entry_count)},
    {kSnapshotFindEntryOrdinal, address(&snapshot_find_entry)},
    {kSnapshotReadEntryOrdinal, address(&snapshot_read_entry)},
    {kSnapshotReadChunkOrdinal, address(&snapshot_read_chunk)},
    {kSnapshotEntryInfoOrdinal, address(&snapshot_entry_info)},
    {kDefinedContextFlagsOrdinal, address(&defined_context_flags)},
    {kSnapshotMaxChunkOrdinal, address(&snapshot_max_chunk)},
    {kSnapshotCloseOrdinal, address(&snapshot_close)},
    {kSnapshotOpenOrdinal, address(&snapshot_open)},
    {kSnapshotOpenWithDirectoryOrdinal, address(&snapshot_open_with_directory)},
    {0, nullptr},
};

extern "C" __attribute__((visibility("default")))
const platform::SharedLibraryNamedExport pelmora_named_exports[] = {
    {"?DefineAccountContext@@YAXXZ", address(&define_account_context)},
    {"?DefineCalcContext@@YAXXZ", address(&define_calc_context)},
    {"?DefineGeneralContext@@YAXXZ", address(&define_general_context)},
    {"?DefineTradeContext@@YAXXZ", address(&define_trade_context)},
    {nullptr, nullptr},
};

}  // namespace pelmora77::runtime_library
