#include "storage/transaction/transaction_recovery.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/file_system.h"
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
  platform::PathInfo info;
  return platform::path_info(path, &info) && info.kind != platform::PathKind::missing;
}

platform::PathInfo inspect_or_throw(const std::u16string& path) {
  platform::PathInfo info;
  if (!platform::path_info(path, &info)) throw_system_failure("GetFileAttributesExW");
  return info;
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
  std::u16string canonical;
  const bool known = platform::canonical_path(target, &canonical);
  const auto found =
      known ? repair.range_locks.find(to_fs_path(canonical)) : repair.range_locks.end();
  if (found == repair.range_locks.end())
    throw std::runtime_error("transaction recovery target is not locked");
  return *found->second.file();
}

// The folder is flushed after the removal: the journal goes next, and a removal that a power
// loss undid would then leave the file back with nothing left to remove it.
platform::OsFile open_for_comparison(const std::u16string& path) {
  platform::OsFile file;
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::read;
  options.share = platform::share_all;
  if (!file.open(path, options))
    throw std::runtime_error("cannot rollback created transaction target");
  return file;
}

// Whether the file at a created target's name is still the one the transaction made: its bytes
// are the journal's intended file, or the start of it (a commit stopped while writing it). A
// file that someone else put there after the transaction failed to create its own is not.
bool made_by_transaction(const std::u16string& target, const std::u16string& intended) {
  platform::OsFile made = open_for_comparison(target);
  platform::OsFile journal = open_for_comparison(intended);
  const uint64_t size = handle_file_size(made);
  if (size > handle_file_size(journal)) return false;
  std::vector<uint8_t> ours;
  std::vector<uint8_t> theirs;
  for (uint64_t at = 0; at < size; at += copy_buffer_bytes) {
    const uint64_t length = std::min<uint64_t>(copy_buffer_bytes, size - at);
    read_range_into(made, at, length, theirs);
    read_range_into(journal, at, length, ours);
    if (ours != theirs) return false;
  }
  return true;
}

void repair_entry(JournalRepair& repair, const ManifestEntry& entry) {
  const std::u16string target = from_fs_path(to_fs_path(repair.root) / to_fs_path(entry.path));
  switch (entry.image_type) {
    case ImageType::created:
      if (!repair.redo) {
        if (!exists_quietly(target) ||
            !made_by_transaction(target,
                                 journal_slot_path(repair.journal, entry.slot, u".intended"))) {
          return;
        }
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
      apply_delta(file.handle, delta, {.undo = !repair.redo, .sync = false});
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
      copy_file_contents(backup, file.handle, {.flush = true, .journal_write = false});
      refresh_file_identity(file);
      return;
    }
  }
}

// Bounds of the walk that removes a journal: a journal holds files (and whatever a damaged or
// meddled-with journal holds beside them), never a deep tree; anything deeper or larger ends in
// an error instead of a walk without end.
constexpr int max_journal_depth = 8;
constexpr size_t max_journal_entries = 65536;

// Whether the removal of a journal also takes its sub-folders. The older layout's journal is
// the journal root itself, and its sub-folders are the journals of other transactions.
enum class SubFolders { remove, leave };

// Removes the folder's entries (sub-folders as asked, bounded) and the folder; false when
// something could not go. Links and junctions are removed themselves, never followed.
bool remove_folder_tree(const std::u16string& folder, SubFolders sub_folders, int depth,
                        size_t& budget) {
  if (platform::remove_folder(folder)) return true;
  std::vector<platform::FolderEntry> entries;
  bool removed = platform::list_folder(folder, &entries);
  const fs::path path = to_fs_path(folder);
  for (const auto& entry : entries) {
    if (budget == 0) return false;
    --budget;
    const std::u16string child = from_fs_path(path / to_fs_path(entry.name));
    if (entry.reparse_point) {
      removed = (platform::delete_file(child) || platform::remove_folder(child)) && removed;
    } else if (entry.kind != platform::PathKind::directory) {
      removed = platform::delete_file(child) && removed;
    } else if (sub_folders == SubFolders::remove) {
      removed = depth < max_journal_depth &&
                remove_folder_tree(child, sub_folders, depth + 1, budget) && removed;
    }
  }
  return platform::remove_folder(folder) && removed;
}

void remove_journal_folder(const std::u16string& journal, SubFolders sub_folders) {
  size_t budget = max_journal_entries;
  const bool removed = remove_folder_tree(journal, sub_folders, 0, budget);
  platform::PathInfo probe;
  if (!removed || !platform::path_info(journal, &probe) ||
      probe.kind != platform::PathKind::missing) {
    throw std::runtime_error("cannot remove committed transaction journal");
  }
}

// The owner file is closed before its folder goes: a file still open is not gone on every
// Windows file system until its last handle closes. Every caller holds lock-file bytes that
// keep other recoveries out, so the journal cannot be taken over in between.
// The parent folder is flushed after the removal: until then a crash could bring the journal
// back, and a later recovery would act on it again.
void remove_owned_journal(const std::u16string& root, const std::u16string& journal,
                          std::unique_ptr<PacketLease>& owner_lease) {
  owner_lease.reset();
  const bool older_layout = to_fs_path(journal) == to_fs_path(transaction_journal_root(root));
  remove_journal_folder(journal, older_layout ? SubFolders::leave : SubFolders::remove);
  if (!platform::flush_folder(from_fs_path(to_fs_path(journal).parent_path()))) {
    throw_system_failure("FlushFileBuffers");
  }
}

}  // namespace

void remove_if_present(const std::u16string& path, const char* message, bool flush) {
  if (!platform::delete_file(path) && platform::last_error() != platform::error_file_not_found &&
      exists_quietly(path)) {
    throw std::runtime_error(message);
  }
  if (flush && !platform::flush_folder(from_fs_path(to_fs_path(path).parent_path()))) {
    throw_system_failure("FlushFileBuffers");
  }
}

// The journal goes with everything in it, sub-folders included, in a bounded walk.
void remove_transaction_journal(const std::u16string& journal) {
  remove_journal_folder(journal, SubFolders::remove);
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
    remove_owned_journal(root, journal, owner_lease);
    return;
  }
  JournalRepair repair;
  repair.root = root;
  repair.journal = journal;
  repair.manifest = read_transaction_manifest(manifest_path);
  if (repair.manifest.state == "committed" ||
      exists_quietly(journal_file_path(journal, u"committed"))) {
    remove_owned_journal(root, journal, owner_lease);
    return;
  }
  // A journal file that does not match its recorded length and digest (a logical commit
  // flushes none, so a power loss can leave one empty or stale) must not be copied over a
  // table: the journal and the tables stay as they are, and recovery reports it.
  verify_journal_file_digests(journal, repair.manifest.file_digests);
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
  remove_owned_journal(root, journal, owner_lease);
}

void recover_root_journals(const std::u16string& root, bool skip_live_journals) {
  const std::u16string journal_root = transaction_journal_root(root);
  const platform::PathKind kind = inspect_or_throw(journal_root).kind;
  if (kind == platform::PathKind::missing) return;
  if (kind != platform::PathKind::directory)
    throw std::runtime_error("transaction journal path is not a directory");
  const fs::path journal_folder = to_fs_path(journal_root);
  if (inspect_or_throw(from_fs_path(journal_folder / "manifest")).kind !=
      platform::PathKind::missing) {
    recover_transaction_journal(root, journal_root, skip_live_journals);
    return;
  }
  std::vector<platform::FolderEntry> entries;
  if (!platform::list_folder(journal_root, &entries)) throw_system_failure("FindFirstFileW");
  std::vector<fs::path> journals;
  for (const auto& entry : entries) {
    if (entry.kind == platform::PathKind::directory)
      journals.push_back(journal_folder / to_fs_path(entry.name));
  }
  std::sort(journals.begin(), journals.end());
  for (const auto& journal : journals)
    recover_transaction_journal(root, from_fs_path(journal), skip_live_journals);
  // Left when a journal of another process appeared meanwhile; the next recovery takes it.
  platform::remove_folder(journal_root);
}

void require_no_pending_transactions(const std::u16string& root) {
  const std::u16string canonical = canonical_transaction_root(root);
  const std::u16string journal_root = transaction_journal_root(canonical);
  platform::PathInfo info;
  if (!platform::path_info(journal_root, &info))
    throw std::runtime_error("transaction journal inspection failed");
  if (info.kind == platform::PathKind::missing) return;
  if (info.kind != platform::PathKind::directory)
    throw std::runtime_error("transaction journal path is not a directory");
  std::vector<platform::FolderEntry> entries;
  if (!platform::list_folder(journal_root, &entries))
    throw std::runtime_error("transaction journal inspection failed");
  if (!entries.empty()) throw std::runtime_error("transaction recovery required before read");
}

}  // namespace pelmora77::database
