#include "storage/transaction/read_coordination.h"

#include <filesystem>
#include <map>
#include <optional>

#include "platform/file_system.h"
#include "platform/invariant_upper_case.h"
#include "platform/text_conversion.h"
#include "storage/transaction/file_rewrite.h"
#include "storage/transaction/system_failure.h"
#include "storage/transaction/transaction_recovery.h"
#include "storage/transaction/transaction_root.h"
#include "storage/transaction/transaction_statistics.h"
#include "storage/transaction/write_lock.h"

namespace pelmora77::database {

namespace fs = std::filesystem;

namespace {

using Registry = std::map<fs::path, std::weak_ptr<ReadCoordinationLock>>;

Registry& thread_registry() {
  thread_local Registry registry;
  return registry;
}

bool same_ignoring_case(const fs::path& a, const fs::path& b) {
  const auto upper_a = platform::upper_case_invariant(from_fs_path(a));
  const auto upper_b = platform::upper_case_invariant(from_fs_path(b));
  return upper_a && upper_b && *upper_a == *upper_b;
}

bool lies_within_ignoring_case(const fs::path& root, const fs::path& path) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || !same_ignoring_case(*r, *p)) return false;
  }
  return true;
}

}  // namespace

ReadCoordinationLock::ReadCoordinationLock(const std::u16string& lock_file) {
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::read;
  options.share = lease_file_share(lock_file);
  options.disposition = platform::FileDisposition::open_always;
  options.random_access = true;
  if (!handle_.open(lock_file, options)) throw_system_failure("CreateFileW read coordination");
  statistics::count_open();
  if (!handle_.lock_range(write_byte, 1, false)) {
    if (platform::last_error() == platform::error_lock_violation) throw LockContention{};
    throw_system_failure("LockFileEx read coordination");
  }
  held_ = true;
  statistics::begin_coordination_hold();
}

ReadCoordinationLock::~ReadCoordinationLock() {
  if (!held_) return;
  handle_.unlock_range(write_byte, 1);
  statistics::end_coordination_hold();
}

std::shared_ptr<ReadCoordinationLock> open_read_coordination_lock(
    const std::u16string& canonical_root) {
  const std::u16string lock_file = lock_file_path(canonical_root);
  auto lock = std::make_shared<ReadCoordinationLock>(lock_file);
  // Admission: byte 1 exclusively for a moment proves that no writer transaction exists.
  PacketLease admission(lock_file, admission_byte, {.open_always = false, .write_access = false});
  recover_root_journals(canonical_root, false);
  remove_rewrite_leftovers(canonical_root);
  return lock;
}

std::shared_ptr<ReadCoordinationLock> find_thread_read_coordination_lock(
    const std::u16string& canonical_root) {
  Registry& registry = thread_registry();
  const auto found = registry.find(to_fs_path(canonical_root));
  if (found == registry.end()) return nullptr;
  auto lock = found->second.lock();
  if (!lock) registry.erase(found);
  return lock;
}

std::shared_ptr<ReadCoordinationLock> acquire_read_coordination_lock(const std::u16string& root) {
  const std::u16string canonical = canonical_transaction_root(root);
  if (auto existing = find_thread_read_coordination_lock(canonical)) return existing;
  std::shared_ptr<ReadCoordinationLock> lock;
  retry_on_lock_contention([&] { lock = open_read_coordination_lock(canonical); });
  thread_registry()[to_fs_path(canonical)] = lock;
  return lock;
}

void recover_transaction_root(const std::u16string& root) {
  const std::u16string canonical = canonical_transaction_root(root);
  const std::u16string lock_file = lock_file_path(canonical);
  retry_on_lock_contention([&] {
    ExclusiveRangeLock write_lock(lock_file, 1, true);
    PacketLease admission(lock_file, admission_byte);
    recover_root_journals(canonical, false);
    remove_rewrite_leftovers(canonical);
  });
}

bool path_outside_read_coordination(const std::u16string& path) {
  Registry& registry = thread_registry();
  std::optional<fs::path> canonical;
  for (auto entry = registry.begin(); entry != registry.end();) {
    if (entry->second.expired()) {
      entry = registry.erase(entry);
      continue;
    }
    if (!canonical) {
      if (path.empty()) return false;
      std::u16string resolved;
      if (!platform::weakly_canonical_path(path, &resolved)) return false;
      canonical = to_fs_path(resolved);
    }
    if (lies_within_ignoring_case(entry->first, *canonical)) return false;
    ++entry;
  }
  return true;
}

bool path_outside_read_coordination(const char* utf8_path, uint32_t length) {
  if (utf8_path == nullptr || length == 0) return path_outside_read_coordination(std::u16string());
  return path_outside_read_coordination(
      platform::utf8_to_utf16(std::string_view(utf8_path, length)));
}

}  // namespace pelmora77::database
