// Releasing an object lock lease: the handle is marked released before the unlock, so that a
// second release (from any thread) reports the lease already released, and it is closed in every
// case, so a failed release is never repeated.
#include "data/dbf/session/object_lock_lease.h"

#include <string>

namespace pelmora77::data {

namespace {

std::u16string decimal(uint32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

DbfObjectLockLease::~DbfObjectLockLease() {
  try {
    release();
  } catch (...) {
    if (handle_.is_open()) handle_.close();
  }
}

ObjectLockReleaseResult DbfObjectLockLease::release() {
  if (!handle_.is_open()) return {true, u"object-lock-already-released", {}};
  platform::OsFile handle = std::move(handle_);
  const bool unlocked = handle.unlock_range(offset_, 1);
  const uint32_t unlock_error = unlocked ? 0 : platform::last_error();
  handle.close();
  if (!unlocked) {
    return {false, u"object-lock-unlock-failed",
            u"Не удалось снять блокировку записи DBF: " + decimal(unlock_error)};
  }
  return {true, u"object-lock-released", {}};
}

}  // namespace pelmora77::data
