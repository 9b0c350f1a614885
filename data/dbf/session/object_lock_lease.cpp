// Releasing an object lock lease.
#include "data/dbf/session/object_lock_lease.h"

namespace pelmora77::data {

DbfObjectLockLease::~DbfObjectLockLease() {
  try {
    release();
  } catch (...) {
    if (handle_.is_open()) handle_.close();
  }
}

ObjectLockResult DbfObjectLockLease::release() {
  if (!handle_.is_open()) return {true, u"object-lock-released"};
  const bool unlocked = handle_.unlock_range(offset_, 1);
  handle_.close();
  if (!unlocked) return {false, u"object-lock-unlock-failed"};
  return {true, u"object-lock-released"};
}

}  // namespace pelmora77::data
