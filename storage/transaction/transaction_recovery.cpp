#include "storage/transaction/transaction_recovery.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/os_file.h"
#include "storage/transaction/delta_journal.h"
#include "storage/transaction/journal_files.h"
#include "storage/transaction/system_failure.h"
#include "storage/transaction/transaction_manifest.h"
#include "storage/transaction/transaction_root.h"
#include "storage/transaction/write_lock.h"

namespace pelmora77::database {

namespace fs = std::filesystem;

namespace {

bool exists_quietly(const std::u16string& path) {
  std::error_code error;
  return fs::exists(to_fs_path(path), error) && !error;
}

struct JournalRepair {
  std::u16string root;
  std::u16string journal;
  TransactionManifest manifest;
  bool redo = false;
  TargetLeaseMap target_leases;
  std::map<fs::path, ExclusiveRangeLock> range_locks;
  std::optional<DeltaBundle> bundle;
  std::string errors;
};

void lock_targets(JournalRepair& repair) {
  std::set<fs::path> existing;
  std::vector<std::u16string> resolved;
  for (const auto& entry : repair.manifest.entries) {
    const bool is_new_file =
        entry.image_type == ImageType::created || entry.image_type == ImageType::deleted;
    const std::u16string path = is_new_file
                                    ? resolve_new_transaction_target(repair.root, entry.path)
                                    : resolve_transaction_target(repair.root, entry.path);
    lock_transaction_target(repair.target_leases, repair.root, path);
    if (!is_new_file) existing.insert(to_fs_path(path));
  }
  for (const auto& path : existing) {
    repair.range_locks.emplace(path,
                               ExclusiveRangeLock(from_fs_path(path), data_lock_length, false));
  }
}

void load_deltas(JournalRepair& repair) {
  const std::u16string bundle_path = delta_bundle_path(repair.journal);
  if (repair.manifest.version == manifest_version_4 ||
      (repair.manifest.version == manifest_version_5 && exists_quietly(bundle_path))) {
    repair.bundle = read_delta_bundle(bundle_path);
  }
}

DeltaJournal delta_of(const JournalRepair& repair, const ManifestEntry& entry) {
  if (!repair.bundle)
    return read_delta_journal_file(journal_slot_path(repair.journal, entry.slot, u".delta"));
  const auto found = repair.bundle->find(entry.slot);
  if (found == repair.bundle->end())
    throw std::runtime_error("packed delta journal entry is missing");
  return found->second;
}

CachedOpenFile& locked_file(JournalRepair& repair, const std::u16string& target) {
  std::error_code error;
  const auto found = repair.range_locks.find(fs::weakly_canonical(to_fs_path(target), error));
  if (error || found == repair.range_locks.end())
    throw std::runtime_error("transaction recovery target is not locked");
  return *found->second.file();
}

void remove_if_present(const std::u16string& path, const char* message) {
  if (platform::delete_file(path)) return;
  if (platform::last_error() == platform::error_file_not_found || !exists_quietly(path)) return;
  throw std::runtime_error(message);
}

void repair_entry(JournalRepair& repair, const ManifestEntry& entry) {
  const std::u16string target = from_fs_path(to_fs_path(repair.root) / to_fs_path(entry.path));
  switch (entry.image_type) {
    case ImageType::created:
      if (!repair.redo) {
        remove_if_present(target, "cannot rollback created transaction target");
      } else if (!exists_quietly(target)) {
        copy_journal_file_to_path(journal_slot_path(repair.journal, entry.slot, u".intended"),
                                  target, platform::FileDisposition::create_new, true);
      }
      return;
    case ImageType::deleted:
      if (!repair.redo) {
        copy_journal_file_to_path(journal_slot_path(repair.journal, entry.slot, u".original"),
                                  target, platform::FileDisposition::create_always, true);
      } else if (exists_quietly(target)) {
        remove_if_present(target, "cannot redo transaction deletion");
      }
      return;
    case ImageType::delta: {
      const DeltaJournal delta = delta_of(repair, entry);
      CachedOpenFile& file = locked_file(repair, target);
      apply_delta(file.handle, delta, !repair.redo, false);
      refresh_file_identity(file);
      flush_file(file.handle);
      return;
    }
    default: {
      CachedOpenFile& file = locked_file(repair, target);
      const std::u16string source =
          journal_slot_path(repair.journal, entry.slot, repair.redo ? u".intended" : u".original");
      platform::OsFile backup;
      platform::FileOpenOptions options;
      options.access = platform::FileAccess::read;
      options.share = platform::share_read;
      if (!backup.open(source, options)) throw_system_failure("CreateFileW backup");
      copy_file_contents(backup, file.handle, true, false);
      refresh_file_identity(file);
      return;
    }
  }
}

// The owner file is closed before its folder goes: a file still open is not gone on every
// Windows file system until its last handle closes. Every caller holds lock-file bytes that
// keep other recoveries out, so the journal cannot be taken over in between.
// The parent folder is flushed after the removal: until then a crash could bring the journal
// back, and a later recovery would act on it again.
void remove_owned_journal(const std::u16string& journal,
                          std::unique_ptr<PacketLease>& owner_lease) {
  owner_lease.reset();
  remove_transaction_journal(journal);
  if (!platform::flush_folder(from_fs_path(to_fs_path(journal).parent_path()))) {
    throw_system_failure("FlushFileBuffers");
  }
}

}  // namespace

// A journal holds only files (the older layout's journal folder also holds the journals of
// others, which are left alone). Each file is deleted on its own and the folder last: a bounded
// walk, so a file that cannot go yet ends in an error rather than a retry without end.
void remove_transaction_journal(const std::u16string& journal) {
  const fs::path path = to_fs_path(journal);
  std::error_code error;
  if (fs::remove(path, error)) return;
  std::vector<fs::path> files;
  for (fs::directory_iterator item(path, error), end; !error && item != end;
       item.increment(error)) {
    std::error_code kind;
    if (!item->is_directory(kind)) files.push_back(item->path());
  }
  bool failed = static_cast<bool>(error);
  for (const auto& file : files) failed = !platform::delete_file(from_fs_path(file)) || failed;
  std::error_code removal;
  fs::remove(path, removal);
  std::error_code probe;
  if (failed || removal || fs::exists(path, probe) || probe) {
    throw std::runtime_error("cannot remove committed transaction journal");
  }
}

void recover_transaction_journal(const std::u16string& root, const std::u16string& journal,
                                 bool skip_live_journals) {
  std::unique_ptr<PacketLease> owner_lease;
  const std::u16string owner = journal_file_path(journal, u"owner");
  if (exists_quietly(owner)) {
    try {
      owner_lease = make_packet_lease(owner, 0, {.open_always = false});
    } catch (const LockContention&) {
      if (skip_live_journals) return;
      throw;
    }
  }
  const std::u16string manifest_path = journal_file_path(journal, u"manifest");
  if (!exists_quietly(manifest_path)) {
    // Targets are touched only after a complete "manifest" exists (it is moved into place from
    // "manifest.next"), so a journal without one changed nothing.
    remove_owned_journal(journal, owner_lease);
    return;
  }
  JournalRepair repair;
  repair.root = root;
  repair.journal = journal;
  repair.manifest = read_transaction_manifest(manifest_path);
  if (repair.manifest.state == "committed" ||
      exists_quietly(journal_file_path(journal, u"committed"))) {
    remove_owned_journal(journal, owner_lease);
    return;
  }
  repair.redo = repair.manifest.state == "logical";
  lock_targets(repair);
  load_deltas(repair);
  for (const auto& entry : repair.manifest.entries) {
    try {
      repair_entry(repair, entry);
    } catch (const std::exception& failure) {
      if (!repair.errors.empty()) repair.errors += "; ";
      repair.errors += failure.what();
    }
  }
  if (!repair.errors.empty()) {
    throw std::runtime_error(std::string("transaction recovery ") +
                             (repair.redo ? "redo" : "rollback") + " failed: " + repair.errors);
  }
  remove_owned_journal(journal, owner_lease);
}

void recover_root_journals(const std::u16string& root, bool skip_live_journals) {
  const fs::path journal_root = to_fs_path(transaction_journal_root(root));
  if (!fs::exists(journal_root)) return;
  if (!fs::is_directory(journal_root))
    throw std::runtime_error("transaction journal path is not a directory");
  if (fs::exists(journal_root / "manifest")) {
    recover_transaction_journal(root, from_fs_path(journal_root), skip_live_journals);
    return;
  }
  std::vector<fs::path> journals;
  for (const auto& item : fs::directory_iterator(journal_root)) {
    if (item.is_directory()) journals.push_back(item.path());
  }
  std::sort(journals.begin(), journals.end());
  for (const auto& journal : journals)
    recover_transaction_journal(root, from_fs_path(journal), skip_live_journals);
  std::error_code ignored;
  fs::remove(journal_root, ignored);
}

void require_no_pending_transactions(const std::u16string& root) {
  const std::u16string canonical = canonical_transaction_root(root);
  const fs::path journal_root = to_fs_path(transaction_journal_root(canonical));
  std::error_code error;
  const bool present = fs::exists(journal_root, error);
  if (error) throw std::runtime_error("transaction journal inspection failed");
  if (!present) return;
  const bool directory = fs::is_directory(journal_root, error);
  if (error || !directory) throw std::runtime_error("transaction journal path is not a directory");
  fs::directory_iterator items(journal_root, error);
  if (error) throw std::runtime_error("transaction journal inspection failed");
  if (items != fs::directory_iterator())
    throw std::runtime_error("transaction recovery required before read");
}

}  // namespace pelmora77::database
