// The lease of an object lock: one byte of the object's DBF file locked through a handle of its
// own, held until the lease is released or destroyed. Releasing unlocks the byte and closes the
// handle; destroying an unreleased lease releases it and never lets an error escape.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os_file.h"

namespace pelmora77::data {

struct ObjectLockReleaseResult {
  bool ok = false;
  std::u16string code;  // "object-lock-released", "object-lock-already-released", ...
  std::u16string message;
};

class IObjectLockLease {
 public:
  virtual ~IObjectLockLease() = default;
  virtual ObjectLockReleaseResult release() = 0;
};

class DbfObjectLockLease : public IObjectLockLease {
 public:
  // The handle holds a lock of one byte at the offset.
  DbfObjectLockLease(platform::OsFile handle, uint32_t offset)
      : handle_(std::move(handle)), offset_(offset) {}
  ~DbfObjectLockLease() override;
  DbfObjectLockLease(const DbfObjectLockLease&) = delete;
  DbfObjectLockLease& operator=(const DbfObjectLockLease&) = delete;

  // A second release finds nothing to do and reports the lease released.
  ObjectLockReleaseResult release() override;
  bool valid() const { return handle_.is_open(); }
  uint32_t offset() const { return offset_; }

 private:
  platform::OsFile handle_;
  uint32_t offset_;
};

}  // namespace pelmora77::data
