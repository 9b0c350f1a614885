// Keeps a secret unreadable while it sits in the process's memory: a buffer is encrypted in
// place with a key that only this process holds (the system's memory protection on Windows, a
// random key made at first use natively) and decrypted only for the moment it is needed. It
// guards against memory dumps, crash records and swapped pages showing the secret; it is not a
// store for anything that outlives the process.
#pragma once

#include <cstddef>

namespace pelmora77::platform {

// Buffers given to the two calls below are whole multiples of this many bytes.
inline constexpr size_t kMemoryProtectionBlock = 16;

// Encrypts or decrypts the buffer in place; false when the size is not a whole number of blocks
// or the system refused (the buffer is then unchanged).
bool protect_process_memory(void* data, size_t size);
bool unprotect_process_memory(void* data, size_t size);

}  // namespace pelmora77::platform
