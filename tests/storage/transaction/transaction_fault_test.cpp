// The crash fixture's five-file change, with every platform file call of the transaction (set-up,
// staging, commit, release) failing in turn: call 1, 2, ... until the transaction finishes
// without meeting its fault. After each failure the commit must have reported it (or, when the
// fault came too late to matter, have finished the change), and after recovery, as the next open
// of the base runs it, every file must be entirely old or entirely new, byte for byte. A fault
// either hits one call only, or that call and every later one (a device that went away), in
// which case the rollback fails too and recovery alone must put things right.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/fault_injection.h"
#include "storage/transaction/file_transaction.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"
#include "storage/transaction/transaction_recovery.h"
#include "tests/storage/transaction/fixture_outcome.h"

namespace pelmora77::database {
namespace {

namespace fault = platform::fault;
namespace fixture = test::crash_fixture;

// A disk that is full: no code path treats it specially, unlike a missing file or a lock.
#ifdef _WIN32
constexpr uint32_t kInjectedError = 112;  // ERROR_DISK_FULL
#else
constexpr uint32_t kInjectedError = 28;  // ENOSPC
#endif

struct SweepCase {
  const char* name;
  CommitMode commit_mode;
  fault::Persistence persistence;
};

void PrintTo(const SweepCase& sweep, std::ostream* out) { *out << sweep.name; }

struct RunResult {
  bool fault_met = false;
  bool reported = false;
  std::string message;
};

RunResult run_with_fault(const std::u16string& root, const SweepCase& sweep, uint64_t fail_at) {
  RunResult result;
  fault::FaultPlan plan(fault::every_operation, fail_at, kInjectedError, sweep.persistence);
  try {
    FileTransaction transaction(root, fixture::selected_files(root), sweep.commit_mode,
                                LockMode::shared);
    fixture::stage_change(transaction, root);
    transaction.commit();
  } catch (const std::exception& failure) {
    result.reported = true;
    result.message = failure.what();
  }
  result.fault_met = plan.failures() > 0;
  return result;
}

class TransactionFaultSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(TransactionFaultSweep, EveryFailedCallLeavesEachFileOldOrNewAfterRecovery) {
  const SweepCase& sweep = GetParam();
  int old_states = 0;
  int new_states = 0;
  for (uint64_t fail_at = 1;; ++fail_at) {
    ASSERT_LT(fail_at, 2000u) << "the transaction never finished";
    test::TempDir dir;
    fixture::write_old_state(dir.path());
    const std::u16string root = from_fs_path(dir.path());
    const RunResult run = run_with_fault(root, sweep, fail_at);
    if (!run.fault_met) {
      ASSERT_FALSE(run.reported) << run.message;
      ASSERT_GT(fail_at, 20u) << "the transaction makes too few calls to test";
      recover_transaction_root(root);
      EXPECT_EQ(fixture::classify(dir.path()), fixture::Outcome::new_state);
      break;
    }
    const std::string where = "call " + std::to_string(fail_at) + ": " + run.message;
    // Recovery as the next open of the base runs it, with the disk working again.
    EXPECT_NO_THROW(recover_transaction_root(root)) << where;
    EXPECT_NO_THROW(require_no_pending_transactions(root)) << where;
    const fixture::Outcome outcome = fixture::classify(dir.path());
    ASSERT_NE(outcome, fixture::Outcome::mixed) << where;
    // A commit that reported success has made the whole change.
    if (!run.reported) {
      ASSERT_EQ(outcome, fixture::Outcome::new_state) << where;
    }
    (outcome == fixture::Outcome::old_state ? old_states : new_states) += 1;
  }
  EXPECT_GT(old_states, 0);
  EXPECT_GT(new_states, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commits, TransactionFaultSweep,
    testing::Values(SweepCase{"DurableOneCallFails", CommitMode::durable, fault::Persistence::once},
                    SweepCase{"DurableEveryCallFailsFromThen", CommitMode::durable,
                              fault::Persistence::from_then_on},
                    SweepCase{"LogicalOneCallFails", CommitMode::logical, fault::Persistence::once},
                    SweepCase{"LogicalEveryCallFailsFromThen", CommitMode::logical,
                              fault::Persistence::from_then_on}),
    [](const testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmora77::database
