// The lock-file protocol of a transaction root: one-byte leases on ".pelmora77-write.lock"
// (byte 0 writers and readers, byte 1 admission, bytes from 2 one per target), the process-wide
// cache of open data files with their whole-range data locks, the contention exception and the
// bounded retry loop. No lock request ever waits inside the operating system: waiting is only
// the retry loop's sleep, bounded by the lease wait time. Every lock is owned by an object whose
// destructor releases it, so no failure leaves a range locked.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

#include "platform/os_file.h"

namespace pelmora77::database {

// A byte range held by someone else; code is always 33. Deliberately without a base class, so
// that no `catch (const std::exception&)` between a lock step and its retry loop can swallow it.
class LockContention {
 public:
  uint32_t code = platform::error_lock_violation;
};
static_assert(!std::is_base_of_v<std::exception, LockContention>,
              "contention must pass every catch of std::exception on its way to the retry loop");

inline constexpr uint32_t data_lock_length = 805306368;  // 0x30000000
inline constexpr uint64_t write_byte = 0;
inline constexpr uint64_t admission_byte = 1;

// How a lease opens its file and holds its byte. The defaults are those of a writer's lease.
struct LeaseOptions {
  bool exclusive = true;     // false: shared with other shared leases of the byte
  bool open_always = true;   // false: the file must exist already
  bool write_access = true;  // false: the file is opened for reading only
};

// A one-byte lease on a file through its own handle; locked from construction to destruction.
class PacketLease {
 public:
  PacketLease(const std::u16string& path, uint64_t offset, LeaseOptions options = {});
  ~PacketLease();
  PacketLease(const PacketLease&) = delete;
  PacketLease& operator=(const PacketLease&) = delete;

  uint64_t offset() const { return offset_; }

 private:
  platform::OsFile handle_;
  uint64_t offset_ = 0;
  bool held_ = false;
};

// How every holder opens the lock file of a root: never with delete sharing, so that on
// Windows nobody can delete the file while a lease on it is held (a new file under the name
// would let a second writer in beside the first). Other files are shared fully.
uint32_t lease_file_share(const std::u16string& path);

// A lease opened for writing, whatever the options say of write access.
std::unique_ptr<PacketLease> make_packet_lease(const std::u16string& path, uint64_t offset,
                                               LeaseOptions options = {});

// Size and last write time of a file, as the open-file cache compares them to tell whether a
// cached handle still names the same file. Distinct from the table reader's FileIdentity
// (size and SHA-256), which storage also defines: one name for two records would break the
// one-definition rule inside the library.
struct FileStamp {
  uint64_t size = 0;
  int64_t last_write = 0;
  bool operator==(const FileStamp& other) const = default;
};

FileStamp file_identity(const std::u16string& path);

struct CachedOpenFile {
  std::u16string path;
  platform::OsFile handle;
  FileStamp identity;
  // The file the handle has open. A file deleted and made again under the path with the same
  // size and write time would pass the stamp; its id differs, so the stale handle is not reused.
  platform::FileId file_id;
  std::mutex mutex;  // only ever try-locked: keeps two range locks off one shared handle
  // The thread holding the mutex, empty when free: a thread must not try-lock a mutex it
  // already holds (a transaction's thread running recovery on the same root, say).
  std::atomic<std::thread::id> mutex_owner{};
};

// Reuses the cached handle of the path while the path still names the same file (stamp and
// file id); otherwise opens it anew (sharing reads, writes and deletion) and replaces the entry.
// Where held files cannot be replaced (platform/file.h), a data file's handle is cached only
// while a caller holds the entry: another process may replace the table once this one is done.
std::shared_ptr<CachedOpenFile> open_cached_file(const std::u16string& path, bool open_always);
void refresh_file_identity(CachedOpenFile& file);
// Drops the cache's entry of a path (a file the transaction deleted), so that its handle closes
// with its last user instead of living on with the process.
void forget_cached_file(const std::u16string& path);

// An exclusive lock of [0, length) of a cached file; move-only; empty when default-made.
class ExclusiveRangeLock {
 public:
  ExclusiveRangeLock() = default;
  ExclusiveRangeLock(const std::u16string& path, uint32_t length, bool open_always);
  ~ExclusiveRangeLock();
  ExclusiveRangeLock(ExclusiveRangeLock&& other) noexcept;
  ExclusiveRangeLock& operator=(ExclusiveRangeLock&& other) noexcept;

  // Releases the file range only (idempotent).
  void unlock();
  bool locked() const { return locked_; }
  const std::shared_ptr<CachedOpenFile>& file() const { return file_; }

 private:
  void release();

  std::shared_ptr<CachedOpenFile> file_;
  std::unique_lock<std::mutex> mutex_lock_;
  uint32_t length_ = 0;
  bool locked_ = false;
};

// The lease wait time: min(ms, 300000), initially 0.
void set_lease_timeout_ms(uint32_t ms);
uint32_t lease_timeout_ms();

// Runs the step until it returns without LockContention or the wait time is spent; then the
// failure "LockFileEx failed: 33". Other exceptions pass through at once.
void retry_on_lock_contention(const std::function<void()>& step);
void lease_backoff_sleep(uint32_t ms);

// Leases of one transaction (or recovery) on target bytes, by lock identity.
using TargetLeaseMap = std::map<uint64_t, std::unique_ptr<PacketLease>>;

// Takes the target's exclusive lease on the root's lock file unless the map has it already.
void lock_transaction_target(TargetLeaseMap& leases, const std::u16string& root,
                             const std::u16string& target);

}  // namespace pelmora77::database
