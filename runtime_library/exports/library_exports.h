// The functions that the runtime library exports (see exports.def and, natively, the export
// tables): the plain functions by ordinal only, declared with C linkage so that the numbers, not
// names, identify them; the four context definitions under their legacy decorated names.
#pragma once

#include <cstdint>

#include "metadata/interfaces/runtime_library_exports.h"

namespace pelmora77::runtime_library {

extern "C" {
uint32_t runtime_abi_version();
uint32_t snapshot_entry_count();
int32_t snapshot_find_entry(const char16_t* name, uint32_t* index);
int32_t snapshot_read_entry(uint32_t index, uint8_t* buffer, uint32_t buffer_size,
                            uint32_t* length);
int32_t snapshot_read_chunk(uint32_t index, uint32_t offset_low, uint32_t offset_high,
                            uint8_t* buffer, uint32_t count, uint32_t* read, uint64_t* size);
int32_t snapshot_entry_info(uint32_t index, char16_t* name, uint32_t capacity, int32_t* kind,
                            uint64_t* size);
uint32_t defined_context_flags();
uint32_t snapshot_max_chunk();
void snapshot_close();
int32_t snapshot_open(const char16_t* base_folder, const char16_t* mode, int32_t reserved,
                      char16_t* status, uint32_t status_capacity);
int32_t snapshot_open_with_directory(const char16_t* base_folder, const char16_t* mode,
                                     int32_t reserved, const SnapshotDirectoryEntry* directory,
                                     uint32_t count, char16_t* status, uint32_t status_capacity);

// Exported as "?DefineAccountContext@@YAXXZ" and the like; each sets its context bit.
void define_account_context();
void define_calc_context();
void define_general_context();
void define_trade_context();
}

}  // namespace pelmora77::runtime_library
