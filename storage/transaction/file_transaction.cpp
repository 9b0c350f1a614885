#include "storage/transaction/file_transaction.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "core/telemetry/provider_telemetry_counters.h"
#include "platform/file_system.h"
#include "platform/process_info.h"
#include "storage/transaction/file_transaction_internal.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"
#include "storage/transaction/transaction_manifest.h"
#include "storage/transaction/transaction_recovery.h"
#include "storage/transaction/transaction_root.h"

namespace pelmora77::database {

namespace fs = std::filesystem;

namespace {

std::atomic<uint64_t> journal_sequence{0};

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

void release_setup(FileTransaction::State& state) {
  state.owner_lease.reset();
  if (!state.journal.empty()) {
    try {
      remove_transaction_journal(state.journal);
    } catch (const std::exception&) {
      // Without a manifest the journal is removed by the next recovery.
    }
    state.journal.clear();
  }
  state.targets.clear();
  state.target_leases.clear();
  state.coordination_lease.reset();
  state.write_lock = ExclusiveRangeLock();
  state.write_lock_held = false;
}

fs::path canonical_fs_path(const std::u16string& path) {
  std::u16string canonical;
  if (!platform::canonical_path(path, &canonical))
    throw_system_failure("GetFinalPathNameByHandleW");
  return to_fs_path(canonical);
}

}  // namespace

std::u16string create_transaction_journal(const std::u16string& root) {
  const std::u16string journal_root = transaction_journal_root(root);
  platform::PathInfo info;
  if (!platform::path_info(journal_root, &info)) throw_system_failure("GetFileAttributesExW");
  if (info.kind != platform::PathKind::missing && info.kind != platform::PathKind::directory) {
    fail("transaction journal path is not a directory");
  }
  if (!platform::create_folders(journal_root)) throw_system_failure("CreateDirectoryW");
  const std::string prefix = "txn-" + std::to_string(platform::current_process_id()) + "-";
  for (;;) {
    const uint64_t n = journal_sequence.fetch_add(1);
    const fs::path journal = to_fs_path(journal_root) / (prefix + std::to_string(n));
    bool created = false;
    if (!platform::create_folder(from_fs_path(journal), &created))
      fail("cannot create transaction journal");
    if (created) return from_fs_path(journal);
    // Already there: a crashed process had the same id; take the next number.
  }
}

void check_transaction_construction(FileTransaction::State& state, const std::u16string& root) {
  state.root = canonical_transaction_root(root);
  if (find_thread_read_coordination_lock(state.root))
    fail("language-transaction-write-not-supported");
}

FileTransaction::FileTransaction(const std::u16string& root,
                                 const std::vector<std::u16string>& files, CommitMode commit_mode,
                                 LockMode lock_mode)
    : state_(std::make_unique<State>()) {
  check_transaction_construction(*state_, root);
  state_->commit_mode = commit_mode;
  retry_on_lock_contention([&] { acquire(files, lock_mode); });
}

void FileTransaction::acquire(const std::vector<std::u16string>& files, LockMode lock_mode) {
  State& state = *state_;
  const std::u16string lock_file = lock_file_path(state.root);
  std::unique_ptr<PacketLease> setup_lease;
  try {
    if (lock_mode == LockMode::exclusive) {
      state.write_lock = ExclusiveRangeLock();
      state.write_lock = ExclusiveRangeLock(lock_file, 1, true);
      state.write_lock_held = true;
      state.coordination_lease = std::make_unique<PacketLease>(lock_file, admission_byte);
    } else {
      setup_lease = std::make_unique<PacketLease>(lock_file, write_byte);
      state.coordination_lease = std::make_unique<PacketLease>(lock_file, admission_byte,
                                                               LeaseOptions{.exclusive = false});
    }
    recover_root_journals(state.root, true);
    std::map<fs::path, std::u16string> selected;
    const fs::path canonical_root = canonical_fs_path(state.root);
    for (const auto& file : files) {
      const fs::path path = to_fs_path(resolve_transaction_target(state.root, file));
      if (selected.count(path) != 0) continue;
      selected.emplace(
          path,
          from_fs_path(canonical_fs_path(from_fs_path(path)).lexically_relative(canonical_root)));
    }
    for (const auto& [path, relative] : selected)
      lock_target(state.target_leases, state.root, from_fs_path(path));
    state.targets.reserve(selected.size());
    for (const auto& [path, relative] : selected) {
      Target target;
      target.path = from_fs_path(path);
      target.relative_path = relative;
      target.data_lock = ExclusiveRangeLock(target.path, data_lock_length, false);
      state.targets.push_back(std::move(target));
    }
    state.journal = create_transaction_journal(state.root);
    state.owner_lease = make_packet_lease(journal_file_path(state.journal, u"owner"), 0);
  } catch (...) {
    release_setup(state);
    throw;
  }
}

FileTransaction::~FileTransaction() {
  State& state = *state_;
  if (!state.journal.empty()) {
    platform::PathInfo manifest;
    const bool known =
        platform::path_info(journal_file_path(state.journal, u"manifest"), &manifest);
    const bool has_manifest = manifest.kind != platform::PathKind::missing;
    if ((known && !has_manifest) || (state.committed && state.commit_mode == CommitMode::durable)) {
      try {
        retire_journal(state);
      } catch (...) {
        // The journal stays; the next set-up, reader or root recovery of the base removes it.
      }
    }
  }
  state.checks.clear();
  // A deletion that failed after its move leaves the file in the journal; the process's cached
  // handle of it must close with the transaction, or Windows keeps the file (and so the journal
  // folder) until the process ends and the recovery that follows cannot remove the journal.
  for (const auto& target : state.targets) {
    if (target.remove) forget_cached_file(target.path);
  }
  state.targets.clear();
  state.journal.clear();
  state.owner_lease.reset();
  state.target_leases.clear();
  state.coordination_lease.reset();
  if (state.write_lock_held) state.write_lock = ExclusiveRangeLock();
}

const std::u16string& FileTransaction::root() const { return state_->root; }

const std::u16string& FileTransaction::journal() const { return state_->journal; }

bool FileTransaction::targets_changed() const { return state_->targets_changed; }

void FileTransaction::retire_journal(State& state) {
  std::unique_ptr<PacketLease> readers_out;
  // Byte 0 is held only for moments while this transaction lives (another writer's set-up or
  // retirement, a reader's admission attempt), so the retirement waits for it like a set-up: given
  // up at the first contention, the journal of a process's last transaction would stay behind.
  if (!state.write_lock_held) {
    retry_on_lock_contention([&] {
      readers_out = std::make_unique<PacketLease>(lock_file_path(state.root), write_byte);
    });
  }
  // The owner file is closed before its folder goes (an open file may keep the folder alive on
  // Windows); byte 0 keeps every recovery out meanwhile.
  state.owner_lease.reset();
  remove_transaction_journal(state.journal);
  // The journal root goes too when no other journal is in it; otherwise it stays.
  platform::remove_folder(transaction_journal_root(state.root));
}

void FileTransaction::lock_target(TargetLeaseMap& leases, const std::u16string& root,
                                  const std::u16string& target) {
  lock_transaction_target(leases, root, target);
}

void FileTransaction::refuse_after_commit() const {
  if (state_->committed) fail("transaction is already committed");
}

FileTransaction::Target& FileTransaction::select_target(const std::u16string& path) {
  const std::u16string resolved = resolve_transaction_target(state_->root, path);
  const fs::path key = to_fs_path(resolved);
  for (auto& target : state_->targets) {
    if (to_fs_path(target.path) == key) return target;
  }
  fail("transaction file was not selected: " + utf8_path_text(path));
}

void FileTransaction::stage_image(const std::u16string& path, std::vector<uint8_t> image,
                                  OriginalCheck original_check) {
  refuse_after_commit();
  Target& target = select_target(path);
  target.delta.reset();
  target.image = std::move(image);
  target.prepared_path.reset();
  target.original_check = std::move(original_check);
  target.create = target.remove = false;
}

void FileTransaction::stage_delta(const std::u16string& path, DeltaJournal delta) {
  refuse_after_commit();
  Target& target = select_target(path);
  validate_delta(delta);
  coalesce_delta(delta);
  validate_delta(delta);
  if (auto* counters = data::current_action_counters().counters) {
    for (const auto& patch : delta.patches)
      counters->patch_bytes += patch.original.size() + patch.intended.size();
  }
  target.image.reset();
  target.prepared_path.reset();
  target.original_check = nullptr;
  target.create = target.remove = false;
  target.delta = std::move(delta);
}

void FileTransaction::stage_prepared_file(const std::u16string& path,
                                          const std::u16string& prepared_path,
                                          OriginalCheck original_check) {
  refuse_after_commit();
  Target& target = select_target(path);
  const std::u16string resolved = resolve_transaction_target(state_->root, prepared_path);
  for (const auto& other : state_->targets) {
    if (to_fs_path(other.path) == to_fs_path(resolved))
      fail("prepared image must differ from live targets");
  }
  target.delta.reset();
  target.prepared_path = resolved;
  target.image.reset();
  target.original_check = std::move(original_check);
  target.create = target.remove = false;
}

void FileTransaction::stage_deletion(const std::u16string& path) {
  refuse_after_commit();
  Target& target = select_target(path);
  target.delta.reset();
  target.image.reset();
  target.prepared_path.reset();
  target.original_check = nullptr;
  target.create = false;
  target.remove = true;
}

void FileTransaction::create_file(const std::u16string& path, std::vector<uint8_t> image) {
  refuse_after_commit();
  State& state = *state_;
  const std::u16string resolved = resolve_new_transaction_target(state.root, path);
  try {
    lock_target(state.target_leases, state.root, resolved);
  } catch (const LockContention&) {
    fail("transaction create target is locked");
  }
  const fs::path key = to_fs_path(resolved);
  platform::PathInfo info;
  const bool error = !platform::path_info(resolved, &info);
  const bool exists = info.kind != platform::PathKind::missing;
  bool already_target = false;
  for (const auto& target : state.targets)
    already_target = already_target || to_fs_path(target.path) == key;
  if (already_target || exists || error)
    fail("transaction create target already exists or is unavailable");
  const fs::path relative = key.lexically_relative(to_fs_path(state.root));
  if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
    fail("transaction new file is outside root");
  Target target;
  target.path = resolved;
  target.relative_path = from_fs_path(relative);
  target.image = std::move(image);
  target.create = true;
  state.targets.push_back(std::move(target));
}

void FileTransaction::add_commit_check(CommitCheck check) {
  refuse_after_commit();
  if (check) state_->checks.push_back(std::move(check));
}

std::vector<uint8_t> FileTransaction::read_file(const std::u16string& path) {
  refuse_after_commit();
  Target& target = select_target(path);
  return read_whole_file(target.data_lock.file()->handle);
}

std::vector<uint8_t> FileTransaction::read_delta(const std::u16string& path, uint64_t offset,
                                                 uint64_t length) {
  std::vector<uint8_t> out;
  read_delta_into(path, offset, length, out);
  return out;
}

void FileTransaction::read_delta_into(const std::u16string& path, uint64_t offset, uint64_t length,
                                      std::vector<uint8_t>& out) {
  refuse_after_commit();
  Target& target = select_target(path);
  read_range_into(target.data_lock.file()->handle, offset, length, out);
}

}  // namespace pelmora77::database
