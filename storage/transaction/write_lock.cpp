#include "storage/transaction/write_lock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/file.h"
#include "platform/file_system.h"
#include "storage/process_state.h"
#include "storage/transaction/system_failure.h"
#include "storage/transaction/transaction_manifest.h"
#include "storage/transaction/transaction_root.h"
#include "storage/transaction/transaction_statistics.h"

namespace pelmora77::database {

namespace {

constexpr uint32_t max_lease_timeout_ms = 300000;
std::atomic<uint32_t> lease_wait_ms{0};

// One cached file: every user shares the entry while any holds it. Where a held file cannot be
// replaced (Windows refuses a move over a file that any process has open, delete sharing or
// not), the cache keeps a data file's handle only while a user holds it, so that a handle left
// from an ended transaction never makes another process's atomic replace of the table fail; the
// lock file, which is never replaced, stays open.
struct CacheSlot {
  std::weak_ptr<CachedOpenFile> file;
  std::shared_ptr<CachedOpenFile> kept;
};

std::mutex cache_mutex;
std::map<std::filesystem::path, CacheSlot>& open_file_cache() {
  static auto* cache = new std::map<std::filesystem::path, CacheSlot>();
  return *cache;
}

bool is_lock_file(const std::u16string& path) {
  return to_fs_path(path).filename() == to_fs_path(lock_file_name);
}

// Drops the slots whose files no user holds any more, now and then, so that a long session over
// many tables does not grow the map.
void drop_released_slots(std::map<std::filesystem::path, CacheSlot>& cache) {
  if (cache.size() < 64) return;
  std::erase_if(cache, [](const auto& slot) { return slot.second.file.expired(); });
}

uint64_t steady_ms() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

uint32_t lease_file_share(const std::u16string& path) {
  if (is_lock_file(path)) {
    return platform::share_read | platform::share_write;
  }
  return platform::share_all;
}

PacketLease::PacketLease(const std::u16string& path, uint64_t offset, LeaseOptions lease)
    : offset_(offset) {
  platform::FileOpenOptions options;
  options.access =
      lease.write_access ? platform::FileAccess::read_write : platform::FileAccess::read;
  options.share = lease_file_share(path);
  options.disposition = lease.open_always ? platform::FileDisposition::open_always
                                          : platform::FileDisposition::open_existing;
  if (!handle_.open(path, options)) throw_system_failure("CreateFileW packet lease");
  statistics::count_open();
  if (!handle_.lock_range(offset_, 1, lease.exclusive)) {
    if (platform::last_error() == platform::error_lock_violation) throw LockContention{};
    throw_system_failure("LockFileEx packet lease");
  }
  held_ = true;
  statistics::begin_coordination_hold();
}

PacketLease::~PacketLease() {
  if (!held_) return;
  handle_.unlock_range(offset_, 1);
  statistics::end_coordination_hold();
}

std::unique_ptr<PacketLease> make_packet_lease(const std::u16string& path, uint64_t offset,
                                               LeaseOptions options) {
  options.write_access = true;
  return std::make_unique<PacketLease>(path, offset, options);
}

FileStamp file_identity(const std::u16string& path) {
  platform::PathInfo info;
  if (!platform::path_info(path, &info)) throw_system_failure("GetFileAttributesExW");
  if (info.kind == platform::PathKind::missing) {
    platform::set_last_error(platform::error_file_not_found);
    throw_system_failure("GetFileAttributesExW");
  }
  return FileStamp{info.size, info.write_time};
}

std::shared_ptr<CachedOpenFile> open_cached_file(const std::u16string& path, bool open_always) {
  std::lock_guard<std::mutex> guard(cache_mutex);
  auto& cache = open_file_cache();
  const auto key = to_fs_path(path);
  platform::PathInfo info;
  if (platform::path_info(path, &info) && info.kind != platform::PathKind::missing) {
    const FileStamp identity = file_identity(path);
    const auto found = cache.find(key);
    std::shared_ptr<CachedOpenFile> cached =
        found != cache.end() ? found->second.file.lock() : nullptr;
    platform::FileId id;
    if (cached && cached->identity == identity && platform::file_id(path, &id) &&
        cached->file_id == id) {
      return cached;
    }
  }
  auto entry = std::make_shared<CachedOpenFile>();
  entry->path = path;
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::read_write;
  options.share = lease_file_share(path);
  options.disposition = open_always ? platform::FileDisposition::open_always
                                    : platform::FileDisposition::open_existing;
  options.random_access = true;
  if (!entry->handle.open(path, options)) throw_system_failure("CreateFileW");
  statistics::count_open();
  if (!entry->handle.id(&entry->file_id)) throw_system_failure("GetFileInformationByHandle");
  entry->identity = file_identity(path);
  drop_released_slots(cache);
  static const bool keep_handles = platform::held_files_can_be_replaced();
  cache[key] = CacheSlot{entry, keep_handles || is_lock_file(path) ? entry : nullptr};
  return entry;
}

void refresh_file_identity(CachedOpenFile& file) {
  std::lock_guard<std::mutex> guard(cache_mutex);
  file.identity = file_identity(file.path);
}

void reset_open_file_cache() {
  std::lock_guard<std::mutex> lock(cache_mutex);
  open_file_cache().clear();
}

void forget_cached_file(const std::u16string& path) {
  std::lock_guard<std::mutex> guard(cache_mutex);
  open_file_cache().erase(to_fs_path(path));
}

ExclusiveRangeLock::ExclusiveRangeLock(const std::u16string& path, uint32_t length,
                                       bool open_always)
    : file_(open_cached_file(path, open_always)),
      mutex_lock_(file_->mutex, std::defer_lock),
      length_(length) {
  if (file_->mutex_owner.load() == std::this_thread::get_id() || !mutex_lock_.try_lock()) {
    file_.reset();
    throw LockContention{};
  }
  file_->mutex_owner.store(std::this_thread::get_id());
  if (!file_->handle.lock_range(0, length_, true)) {
    const bool contention = platform::last_error() == platform::error_lock_violation;
    const Failure failure = system_failure("LockFileEx");
    file_->mutex_owner.store(std::thread::id());
    mutex_lock_.unlock();
    file_.reset();
    if (contention) throw LockContention{};
    throw failure;
  }
  locked_ = true;
  if (length_ == data_lock_length) {
    statistics::begin_data_hold();
  } else {
    statistics::begin_coordination_hold();
  }
}

ExclusiveRangeLock::~ExclusiveRangeLock() { release(); }

ExclusiveRangeLock::ExclusiveRangeLock(ExclusiveRangeLock&& other) noexcept
    : file_(std::move(other.file_)),
      mutex_lock_(std::move(other.mutex_lock_)),
      length_(other.length_),
      locked_(std::exchange(other.locked_, false)) {}

ExclusiveRangeLock& ExclusiveRangeLock::operator=(ExclusiveRangeLock&& other) noexcept {
  if (this != &other) {
    release();
    file_ = std::move(other.file_);
    mutex_lock_ = std::move(other.mutex_lock_);
    length_ = other.length_;
    locked_ = std::exchange(other.locked_, false);
  }
  return *this;
}

void ExclusiveRangeLock::unlock() {
  if (!locked_) return;
  file_->handle.unlock_range(0, length_);
  locked_ = false;
  if (length_ == data_lock_length) {
    statistics::end_data_hold();
  } else {
    statistics::end_coordination_hold();
  }
}

void ExclusiveRangeLock::release() {
  unlock();
  if (mutex_lock_.owns_lock()) {
    file_->mutex_owner.store(std::thread::id());
    mutex_lock_.unlock();
  }
  mutex_lock_ = std::unique_lock<std::mutex>();
  file_.reset();
}

void set_lease_timeout_ms(uint32_t ms) {
  lease_wait_ms.exchange(std::min(ms, max_lease_timeout_ms));
}

uint32_t lease_timeout_ms() { return lease_wait_ms.load(); }

void lease_backoff_sleep(uint32_t ms) {
  data::ProviderTelemetryCounters* counters = statistics::counters();
  if (counters == nullptr) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  counters->lock_retry_count += 1;
  const int64_t started = statistics::steady_now_ns();
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  counters->lock_backoff_count += 1;
  counters->lock_backoff_ms += static_cast<uint64_t>(statistics::steady_now_ns() - started);
}

void retry_on_lock_contention(const std::function<void()>& step) {
  const uint64_t deadline = steady_ms() + lease_wait_ms.load();
  int64_t first_contention = 0;
  const auto account_wait = [&] {
    data::ProviderTelemetryCounters* counters = statistics::counters();
    if (counters != nullptr && first_contention != 0) {
      counters->lock_wait_ms +=
          static_cast<uint64_t>(statistics::steady_now_ns() - first_contention);
    }
  };
  for (;;) {
    try {
      step();
      account_wait();
      return;
    } catch (const LockContention& contention) {
      if (first_contention == 0 && statistics::counters() != nullptr)
        first_contention = statistics::steady_now_ns();
      const uint64_t now = steady_ms();
      if (now < deadline) {
        lease_backoff_sleep(static_cast<uint32_t>(std::min<uint64_t>(25, deadline - now)));
        continue;
      }
      account_wait();
      platform::set_last_error(contention.code);
      throw_system_failure("LockFileEx");
    }
  }
}

void lock_transaction_target(TargetLeaseMap& leases, const std::u16string& root,
                             const std::u16string& target) {
  const uint64_t identity = target_lock_identity(root, target);
  if (leases.count(identity) != 0) return;
  auto lease = std::make_unique<PacketLease>(lock_file_path(root), identity);
  leases.emplace(identity, std::move(lease));
}

}  // namespace pelmora77::database
