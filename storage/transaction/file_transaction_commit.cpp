// The commit of a file transaction. Order is everything here: every journal file is complete
// before the manifest, the manifest ("prepared") is complete before the first live change, and
// the final state ("committed" or "logical") replaces it atomically. A crash at any point
// therefore leaves either no manifest (nothing was touched), a "prepared" journal that recovery
// rolls back, or a finished one that recovery redoes or removes.
#include <chrono>
#include <stdexcept>
#include <utility>

#include "core/profiling/phase_span.h"
#include "storage/transaction/commit_steps.h"
#include "storage/transaction/file_transaction_internal.h"
#include "storage/transaction/journal_files.h"
#include "storage/transaction/system_failure.h"
#include "storage/transaction/transaction_manifest.h"
#include "storage/transaction/transaction_recovery.h"
#include "storage/transaction/transaction_statistics.h"

namespace pelmora77::database {

namespace {

[[noreturn]] void fail_commit(const std::string& message) { throw std::runtime_error(message); }

bool is_staged(const FileTransaction::Target& target) {
  return target.image || target.prepared_path || target.delta || target.remove;
}

ImageType image_type_of(const FileTransaction::Target& target) {
  if (target.delta) return ImageType::delta;
  if (target.create) return ImageType::created;
  if (target.remove) return ImageType::deleted;
  return ImageType::image;
}

platform::OsFile& live_handle(FileTransaction::Target& target) {
  return target.data_lock.file()->handle;
}

// The digests of the journal files a commit writes without flushing them (logical mode), for
// the manifest; a durable commit flushes every journal file before the manifest and records none.
class JournalDigests {
 public:
  explicit JournalDigests(bool record) : record_(record) {}
  JournalFileDigest* slot() {
    if (!record_) return nullptr;
    return &digests_.emplace_back();
  }
  void add_bytes(const std::u16string& path, const std::vector<uint8_t>& bytes) {
    if (record_) digests_.push_back(journal_digest(path, bytes.data(), bytes.size()));
  }
  void add_file(const std::u16string& path) {
    if (record_) digests_.push_back(journal_file_digest(path));
  }
  const std::vector<JournalFileDigest>& all() const { return digests_; }

 private:
  bool record_;
  std::vector<JournalFileDigest> digests_;
};

void write_journal_bytes(const std::u16string& path, const std::vector<uint8_t>& bytes,
                         bool durable, JournalDigests& digests) {
  write_journal_file(path, bytes.data(), bytes.size(), durable);
  digests.add_bytes(path, bytes);
}

void journal_prepared_file(const std::u16string& prepared, const std::u16string& intended,
                           bool durable, JournalDigests& digests) {
  if (platform::move_file(prepared, intended, {.replace = true, .write_through = durable})) {
    digests.add_file(intended);
    return;
  }
  platform::OsFile source;
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::read;
  options.share = platform::share_read;
  if (!source.open(prepared, options)) throw_system_failure("Open prepared image");
  statistics::count_open();
  copy_into_journal_file(source, intended, durable, digests.slot());
}

// Records the commit time when the thread has statistics, whether the commit succeeds or not.
class CommitTimer {
 public:
  CommitTimer() : started_(statistics::counters() != nullptr ? statistics::steady_now_ns() : 0) {}
  ~CommitTimer() {
    if (started_ == 0) return;
    if (auto* counters = statistics::counters())
      counters->commit_ms += static_cast<uint64_t>(statistics::steady_now_ns() - started_);
  }
  CommitTimer(const CommitTimer&) = delete;
  CommitTimer& operator=(const CommitTimer&) = delete;

 private:
  int64_t started_;
};

}  // namespace

void FileTransaction::commit() {
  CommitInProgress in_progress;
  CommitTimer timer;
  profiling::PhaseSpan commit_span("transaction.commit");
  auto prepare_span = std::make_unique<profiling::PhaseSpan>("transaction.prepare-journal");
  State& state = *state_;
  if (state.committed) fail_commit("transaction is already committed");
  std::vector<size_t> staged;
  for (size_t i = 0; i < state.targets.size(); ++i) {
    if (is_staged(state.targets[i])) staged.push_back(i);
  }
  if (staged.empty()) fail_commit("transaction has no staged files");
  for (const size_t i : staged) {
    Target& target = state.targets[i];
    if (target.delta) validate_delta_originals(live_handle(target), *target.delta);
  }
  for (const auto& check : state.checks) check(*this);
  reach_commit_step("checks-passed");

  const bool durable = state.commit_mode == CommitMode::durable;
  JournalDigests digests(!durable);
  std::vector<ManifestEntry> entries;
  std::vector<std::pair<uint32_t, const DeltaJournal*>> deltas;
  bool creates_or_removes = false;
  for (uint32_t slot = 0; slot < staged.size(); ++slot) {
    Target& target = state.targets[staged[slot]];
    const ImageType type = image_type_of(target);
    entries.push_back(ManifestEntry{target.relative_path, slot, type});
    creates_or_removes =
        creates_or_removes || type == ImageType::created || type == ImageType::deleted;
    if (type == ImageType::delta) {
      deltas.emplace_back(slot, &*target.delta);
      continue;
    }
    if (type == ImageType::created) {
      if (!target.image) fail_commit("transaction create has no intended image");
      write_journal_bytes(journal_slot_path(state.journal, slot, u".intended"), *target.image,
                          durable, digests);
      reach_commit_step("journal-intended-written");
      continue;
    }
    const std::u16string original = journal_slot_path(state.journal, slot, u".original");
    copy_into_journal_file(live_handle(target), original, durable, digests.slot());
    reach_commit_step("journal-original-written");
    if (target.original_check && !target.original_check(original))
      fail_commit("transaction original validation failed");
    if (type == ImageType::deleted) continue;
    const std::u16string intended = journal_slot_path(state.journal, slot, u".intended");
    if (target.prepared_path) {
      journal_prepared_file(*target.prepared_path, intended, durable, digests);
    } else {
      write_journal_bytes(intended, *target.image, durable, digests);
    }
    reach_commit_step("journal-intended-written");
  }
  if (!deltas.empty()) {
    write_journal_bytes(delta_bundle_path(state.journal), build_delta_bundle(deltas), durable,
                        digests);
    reach_commit_step("journal-bundle-written");
  }
  const std::string version = creates_or_removes ? manifest_version_5
                              : !deltas.empty()  ? manifest_version_4
                                                 : manifest_version_3;
  prepare_span->finish();
  profiling::PhaseSpan write_span("transaction.durable-write");

  // The first manifest also goes through "manifest.next" and a move, so that a "manifest" on disk
  // is always complete: a crash while writing it leaves no manifest, and recovery may then
  // remove the journal knowing that no target was touched. The journal's own folder is flushed
  // first, so that the files the manifest names are there after a crash as well.
  if (durable && !platform::flush_folder(state.journal)) throw_system_failure("FlushFileBuffers");
  if (durable && !platform::flush_folder(transaction_journal_root(state.root)))
    throw_system_failure("FlushFileBuffers");
  if (durable && !platform::flush_folder(state.root)) throw_system_failure("FlushFileBuffers");
  replace_transaction_manifest(state.journal, "prepared", entries, version, durable, digests.all());
  reach_commit_step("manifest-prepared");

  std::vector<size_t> applied;
  const auto restore_and_rethrow = [&] {
    const std::string errors = rollback(applied);
    if (errors.empty()) throw;
    const std::exception_ptr failure = std::current_exception();
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& original) {
      fail_commit(std::string(original.what()) + "; rollback failed: " + errors);
    }
  };
  try {
    state.targets_changed = true;
    for (uint32_t slot = 0; slot < staged.size(); ++slot) {
      Target& target = state.targets[staged[slot]];
      // A created file counts as applied only once this step has made it (below): a file that
      // appeared under the name meanwhile belongs to someone else and the rollback leaves it.
      if (entries[slot].image_type != ImageType::created) applied.push_back(staged[slot]);
      switch (entries[slot].image_type) {
        case ImageType::delta:
          apply_delta(live_handle(target), *target.delta, {.undo = false, .sync = false});
          refresh_file_identity(*target.data_lock.file());
          break;
        case ImageType::created: {
          bool created = false;
          try {
            copy_journal_file_to_path(journal_slot_path(state.journal, slot, u".intended"),
                                      target.path, platform::FileDisposition::create_new, durable,
                                      &created);
          } catch (...) {
            if (created) applied.push_back(staged[slot]);
            throw;
          }
          applied.push_back(staged[slot]);
          break;
        }
        case ImageType::deleted:
          if (!platform::move_file(target.path, journal_slot_path(state.journal, slot, u".deleted"),
                                   {.replace = false, .write_through = true})) {
            throw_system_failure("move transaction deletion target");
          }
          break;
        default:
          copy_journal_file_into(journal_slot_path(state.journal, slot, u".intended"),
                                 live_handle(target), durable);
          break;
      }
      reach_commit_step("target-applied");
    }
    // Until the final state replaces "prepared", the commit has not taken effect: a failure
    // here puts the targets back at once, as recovery would, instead of leaving the new bytes
    // in place for readers until the next recovery.
    if (durable) {
      for (const size_t i : applied) {
        Target& target = state.targets[i];
        if (!target.create && !target.remove) flush_file(live_handle(target));
      }
      reach_commit_step("targets-flushed");
    }
    replace_transaction_manifest(state.journal, durable ? "committed" : "logical", entries, version,
                                 durable, digests.all());
  } catch (const std::exception&) {
    restore_and_rethrow();
  }
  reach_commit_step("manifest-final");
  state.committed = true;
  // A deleted target's handle moved with it into the journal; closing it now lets the journal
  // be removed (Windows keeps a file with an open handle until the handle closes).
  for (const size_t i : applied) {
    Target& target = state.targets[i];
    if (!target.remove) continue;
    target.data_lock = ExclusiveRangeLock();
    forget_cached_file(target.path);
  }
  if (!durable) return;
  try {
    reach_commit_step("retire-journal");
    retire_journal(state);
  } catch (...) {
    // The commit has taken effect: reporting a failure now would invite a second commit of the
    // same change. The journal says "committed", so a later recovery only removes it.
  }
}

std::string FileTransaction::rollback(const std::vector<size_t>& applied) {
  State& state = *state_;
  std::string errors;
  for (size_t slot = 0; slot < applied.size(); ++slot) {
    Target& target = state.targets[applied[slot]];
    const auto slot_number = static_cast<uint32_t>(slot);
    try {
      if (target.delta) {
        apply_delta(live_handle(target), *target.delta, {.undo = true, .sync = true});
        refresh_file_identity(*target.data_lock.file());
      } else if (target.create) {
        remove_if_present(target.path, "cannot rollback created transaction target",
                          state.commit_mode == CommitMode::durable);
      } else if (target.remove) {
        if (!platform::move_file(journal_slot_path(state.journal, slot_number, u".deleted"),
                                 target.path, {.replace = true, .write_through = true})) {
          copy_journal_file_to_path(journal_slot_path(state.journal, slot_number, u".original"),
                                    target.path, platform::FileDisposition::create_always, true);
        }
      } else {
        copy_journal_file_into(journal_slot_path(state.journal, slot_number, u".original"),
                               live_handle(target), true);
      }
    } catch (const std::exception& failure) {
      if (!errors.empty()) errors += "; ";
      errors += failure.what();
    }
  }
  return errors;
}

}  // namespace pelmora77::database
