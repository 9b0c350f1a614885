// Replacing one file of a base through a temporary file under the base's write lease. The
// temporary file reaches the disk (FlushFileBuffers / fsync) before the move: a move that is
// durable while the moved file's bytes are not would leave an empty or torn table after a power
// loss. The steps are reported to the commit step observer, so that a crash test can end the
// writer between any two of them.
#include "storage/transaction/file_rewrite.h"

#include <chrono>
#include <stdexcept>

#include "platform/file_system.h"
#include "platform/os_file.h"
#include "storage/transaction/commit_steps.h"
#include "storage/transaction/journal_files.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"
#include "storage/transaction/transaction_recovery.h"
#include "storage/transaction/transaction_root.h"

namespace pelmora77::database {

namespace fs = std::filesystem;

namespace {

fs::path absolute_file_path(const fs::path& file) {
  std::u16string absolute;
  if (!platform::absolute_path(from_fs_path(file), &absolute))
    throw_system_failure("GetFullPathNameW");
  return to_fs_path(absolute);
}

void write_temporary_file(const fs::path& temporary, const std::vector<uint8_t>& image) {
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::write;
  options.disposition = platform::FileDisposition::create_always;
  platform::OsFile file;
  if (!file.open(from_fs_path(temporary), options)) {
    throw std::runtime_error("cannot create DBF transaction file");
  }
  try {
    write_all(file, image.data(), image.size(), "WriteFile");
  } catch (const std::runtime_error&) {
    throw std::runtime_error("cannot flush DBF transaction file");
  }
  reach_commit_step("rewrite-written");
  if (!file.flush()) throw std::runtime_error("cannot flush DBF transaction file");
}

bool path_exists(const fs::path& path) {
  platform::PathInfo info;
  return platform::path_info(from_fs_path(path), &info) && info.kind != platform::PathKind::missing;
}

}  // namespace

FileWriteLease::FileWriteLease(const fs::path& file) {
  const fs::path absolute = absolute_file_path(file);
  const std::u16string root = canonical_transaction_root(from_fs_path(absolute.parent_path()));
  // The thread's own read lease would keep the set-up waiting for itself.
  if (find_thread_read_coordination_lock(root))
    throw std::runtime_error("language-transaction-write-not-supported");
  target_path_ = resolve_transaction_target(root, from_fs_path(absolute));
  const std::u16string& target = target_path_;
  const std::u16string lock_file = lock_file_path(root);
  retry_on_lock_contention([&] {
    coordination_.reset();
    target_.clear();
    const PacketLease set_up(lock_file, write_byte);
    auto coordination =
        std::make_unique<PacketLease>(lock_file, admission_byte, LeaseOptions{.exclusive = false});
    recover_root_journals(root, true);
    TargetLeaseMap target_lease;
    lock_transaction_target(target_lease, root, target);
    coordination_ = std::move(coordination);
    target_ = std::move(target_lease);
  });
}

FileWriteLease::~FileWriteLease() = default;

fs::path rewrite_temporary_path(const fs::path& file) {
  const auto clock = std::chrono::steady_clock::now().time_since_epoch();
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(clock).count();
  const std::u8string name = file.filename().u8string() + std::u8string(u8".lintra-txn-") +
                             fs::path(std::to_string(ns) + ".tmp").u8string();
  return file.parent_path() / fs::path(name);
}

bool is_rewrite_temporary_name(std::u16string_view name) {
  constexpr std::u16string_view marker = u".lintra-txn-";
  constexpr std::u16string_view suffix = u".tmp";
  const size_t at = name.rfind(marker);
  if (at == std::u16string_view::npos || at == 0 || name.size() < suffix.size() ||
      name.substr(name.size() - suffix.size()) != suffix) {
    return false;
  }
  const size_t clock_start = at + marker.size();
  const size_t clock_end = name.size() - suffix.size();
  if (clock_start >= clock_end) return false;
  const std::u16string_view clock = name.substr(clock_start, clock_end - clock_start);
  for (const char16_t unit : clock) {
    if (unit < u'0' || unit > u'9') return false;
  }
  return true;
}

void remove_rewrite_leftovers(const std::u16string& root) {
  std::vector<std::u16string> names;
  if (!platform::list_folder_names(root, &names)) return;
  for (const std::u16string& name : names) {
    if (is_rewrite_temporary_name(name)) {
      platform::delete_file(from_fs_path(to_fs_path(root) / to_fs_path(name)));
    }
  }
}

FileRewriteOutcome rewrite_file_through_temporary(const fs::path& file,
                                                  const FileRewrite& rewrite) {
  FileRewriteOutcome outcome;
  fs::path temporary;
  try {
    rewrite.capture();
    const FileWriteLease lease(file);
    const std::vector<uint8_t> image = rewrite.build();
    temporary = rewrite_temporary_path(file);
    write_temporary_file(temporary, image);
    reach_commit_step("rewrite-flushed");
    rewrite.verify_unchanged();
    // A transaction of this process that touched the file left its handle open in the cache;
    // Windows refuses to replace a file that is open. No transaction of the process holds it
    // now (the lease says so), so the handle closes here.
    forget_cached_file(lease.target());
    // The move is written through (the folder flushed after it). A move that reports failure
    // may still have happened (its flush failed): the temporary file is then gone.
    if (!platform::move_file(from_fs_path(temporary), from_fs_path(file),
                             {.replace = true, .write_through = true})) {
      outcome.replaced = !path_exists(temporary);
      throw std::runtime_error("cannot commit DBF transaction");
    }
    outcome.replaced = true;
    reach_commit_step("rewrite-replaced");
    rewrite.read_back();
  } catch (const std::exception& error) {
    if (!temporary.empty()) platform::delete_file(from_fs_path(temporary));
    outcome.code = "write-error";
    outcome.message = error.what();
    if (outcome.replaced) outcome.message += "; the table was replaced";
    return outcome;
  }
  outcome.ok = true;
  outcome.code = "ok";
  return outcome;
}

}  // namespace pelmora77::database
