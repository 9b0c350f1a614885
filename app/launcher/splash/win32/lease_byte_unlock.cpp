// One-byte unlock of a lease file.
#include "app/launcher/splash/win32/lease_byte_unlock.h"

namespace pelmora77 {

BOOL unlock_lease_byte(HANDLE file, uint32_t offset) {
  OVERLAPPED where{};
  where.Offset = offset;
  where.OffsetHigh = 0;
  return UnlockFileEx(file, 0, 1, 0, &where);
}

}  // namespace pelmora77
