// What a file transaction holds between its set-up and its end, and the set-up steps its own
// files share. Not part of the storage library's interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/transaction/file_transaction.h"
#include "storage/transaction/write_lock.h"

namespace pelmora77::database {

struct FileTransaction::State {
  std::u16string root;
  ExclusiveRangeLock write_lock;
  bool write_lock_held = false;
  std::unique_ptr<PacketLease> coordination_lease;
  TargetLeaseMap target_leases;
  std::unique_ptr<PacketLease> owner_lease;
  std::u16string journal;
  std::vector<Target> targets;
  std::vector<CommitCheck> checks;
  bool committed = false;
  bool targets_changed = false;
  CommitMode commit_mode = CommitMode::logical;
};

std::u16string create_transaction_journal(const std::u16string& root);
void check_transaction_construction(FileTransaction::State& state, const std::u16string& root);

}  // namespace pelmora77::database
