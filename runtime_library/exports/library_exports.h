// The functions that the runtime library exports by ordinal (see exports.def and, natively, the
// ordinal table). Declared with C linkage so that the numbers, not names, identify them.
#pragma once

#include <cstdint>

#include "metadata/interfaces/runtime_library_exports.h"

namespace pelmora77::runtime_library {

extern "C" {
int32_t snapshot_find_entry(const char16_t* name, uint32_t* index);
int32_t snapshot_read_chunk(uint32_t index, uint32_t offset_low, uint32_t offset_high,
                            uint8_t* buffer, uint32_t count, uint32_t* read, uint64_t* size);
int32_t snapshot_open(const char16_t* base_folder, const char16_t* mode, int32_t reserved,
                      char16_t* status, uint32_t status_capacity);
void snapshot_close();
}

}  // namespace pelmora77::runtime_library
