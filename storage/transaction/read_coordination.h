// Read coordination: every reader of a base holds a shared lease on byte 0 of its lock file for
// as long as it reads. A reader is admitted only while no writer transaction exists and after
// every pending journal of the base has been rolled back or carried forward. Root recovery
// under full exclusion finishes leftovers when a base is closed. Locks a thread holds are kept
// in a thread registry: a second acquisition on the thread shares the lock, a transaction of
// the same thread on that root is refused at once instead of waiting for itself, and module
// code can ask whether a path lies inside a base the thread is reading.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os_file.h"

namespace pelmora77::database {

class ReadCoordinationLock {
 public:
  explicit ReadCoordinationLock(const std::u16string& lock_file);
  ~ReadCoordinationLock();
  ReadCoordinationLock(const ReadCoordinationLock&) = delete;
  ReadCoordinationLock& operator=(const ReadCoordinationLock&) = delete;

 private:
  platform::OsFile handle_;
  bool held_ = false;
};

std::shared_ptr<ReadCoordinationLock> acquire_read_coordination_lock(const std::u16string& root);
std::shared_ptr<ReadCoordinationLock> open_read_coordination_lock(
    const std::u16string& canonical_root);
std::shared_ptr<ReadCoordinationLock> find_thread_read_coordination_lock(
    const std::u16string& canonical_root);

void recover_transaction_root(const std::u16string& root);

bool path_outside_read_coordination(const std::u16string& path);
bool path_outside_read_coordination(const char* utf8_path, uint32_t length);

}  // namespace pelmora77::database
