// Process-bound memory protection through CryptProtectMemory.
#include "platform/memory_protection.h"

#include <windows.h>
#include <dpapi.h>

namespace pelmora77::platform {

static_assert(kMemoryProtectionBlock == CRYPTPROTECTMEMORY_BLOCK_SIZE);

bool protect_process_memory(void* data, size_t size) {
  if (size == 0 || size % kMemoryProtectionBlock != 0 || size > 0x7FFFFFF0u) return false;
  return CryptProtectMemory(data, static_cast<DWORD>(size), CRYPTPROTECTMEMORY_SAME_PROCESS) !=
         FALSE;
}

bool unprotect_process_memory(void* data, size_t size) {
  if (size == 0 || size % kMemoryProtectionBlock != 0 || size > 0x7FFFFFF0u) return false;
  return CryptUnprotectMemory(data, static_cast<DWORD>(size), CRYPTPROTECTMEMORY_SAME_PROCESS) !=
         FALSE;
}

}  // namespace pelmora77::platform
