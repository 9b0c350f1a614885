// Release of the one-byte lock that an edit-session lease file holds at a fixed offset.
#pragma once

#include <windows.h>

#include <cstdint>

namespace pelmora77 {

// The byte the edit-session lease manager locks in its lease file.
inline constexpr uint32_t kLeaseByteOffset = 0x1FFFFFFF;

// Unlocks one byte at the 32-bit offset of the open file; the system call's result.
BOOL unlock_lease_byte(HANDLE file, uint32_t offset);

}  // namespace pelmora77
