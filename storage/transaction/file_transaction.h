// A multi-file transaction over one base folder: DBF tables, CDX indexes and other files change
// together or not at all. Construction takes every lock the transaction needs (keeping readers
// and other writers of the same files out), finishes leftovers of crashed writers and creates
// the journal; staging says what each file becomes; commit writes journal, manifest and files in
// an order that lets recovery restore either the old or the new state after a crash at any
// point. Destroying a transaction before its manifest exists leaves nothing behind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/transaction/delta_journal.h"
#include "storage/transaction/write_lock.h"

namespace pelmora77::database {

// How a commit ends. The values are those callers of the transaction exchange.
enum class CommitMode : int32_t {
  logical = 0,  // the journal stays until the next set-up, reader or recovery of the root
  durable = 1,  // the journal is retired as soon as the commit is done
};

// Who may work on the root beside the transaction's writer.
enum class LockMode : int32_t {
  shared = 0,     // other writers of other files may work at the same time
  exclusive = 1,  // the writer excludes everybody from the root
};

class FileTransaction {
 public:
  using OriginalCheck = std::function<bool(const std::u16string& original_copy)>;
  using CommitCheck = std::function<void(FileTransaction&)>;

  struct Target {
    std::u16string path;           // canonical absolute path
    std::u16string relative_path;  // as written into the manifest
    ExclusiveRangeLock data_lock;  // empty for a file the transaction creates
    std::optional<std::vector<uint8_t>> image;
    std::optional<std::u16string> prepared_path;
    std::optional<DeltaJournal> delta;
    OriginalCheck original_check;
    bool create = false;
    bool remove = false;
  };

  struct State;  // file_transaction_internal.h

  FileTransaction(const std::u16string& root, const std::vector<std::u16string>& files,
                  CommitMode commit_mode, LockMode lock_mode);
  ~FileTransaction();
  FileTransaction(const FileTransaction&) = delete;
  FileTransaction& operator=(const FileTransaction&) = delete;

  void stage_image(const std::u16string& path, std::vector<uint8_t> image,
                   OriginalCheck original_check = {});
  void create_file(const std::u16string& path, std::vector<uint8_t> image);
  void stage_delta(const std::u16string& path, DeltaJournal delta);
  void stage_prepared_file(const std::u16string& path, const std::u16string& prepared_path,
                           OriginalCheck original_check = {});
  void stage_deletion(const std::u16string& path);
  void add_commit_check(CommitCheck check);

  Target& select_target(const std::u16string& path);

  // Reads through the transaction's own locked handle of a selected file.
  std::vector<uint8_t> read_file(const std::u16string& path);
  std::vector<uint8_t> read_delta(const std::u16string& path, uint64_t offset, uint64_t length);
  void read_delta_into(const std::u16string& path, uint64_t offset, uint64_t length,
                       std::vector<uint8_t>& out);

  void commit();
  // Whether the last commit changed a target file: a commit that threw after this puts its files
  // back before it throws (or, when that fails, leaves them to the recovery's rollback).
  bool targets_changed() const;

  const std::u16string& root() const;
  const std::u16string& journal() const;

 private:
  static void lock_target(TargetLeaseMap& leases, const std::u16string& root,
                          const std::u16string& target);
  static void retire_journal(State& state);

  void acquire(const std::vector<std::u16string>& files, LockMode lock_mode);
  void refuse_after_commit() const;
  // Restores the applied targets; returns the failures of the restoring steps joined by "; ".
  std::string rollback(const std::vector<size_t>& applied);

  std::unique_ptr<State> state_;
};

}  // namespace pelmora77::database
