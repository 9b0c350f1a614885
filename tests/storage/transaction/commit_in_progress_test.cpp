// The count of commits in progress, which a process about to end itself waits on: it must be 1
// at every step of a commit, whether the commit then finishes or fails at that step, and back to
// 0 afterwards, so that a failed commit never leaves the waiter waiting for good.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "storage/transaction/commit_steps.h"
#include "storage/transaction/file_transaction.h"
#include "tests/storage/transaction/fixture_outcome.h"

namespace pelmora77::database {
namespace {

namespace fixture = test::crash_fixture;

std::vector<int> seen_counts;
std::string failing_step;

void record_count(const char* step) {
  seen_counts.push_back(commits_in_progress());
  if (failing_step == step) throw std::runtime_error("step refused by the test");
}

struct CountCase {
  const char* name;
  const char* failing_step;  // empty: the commit finishes
  bool commits;
};

TEST(CommitInProgress, CountsTheCommitAtEveryStepAndDropsAfterItEndsEitherWay) {
  const CountCase cases[] = {
      {"finishes", "", true},
      {"fails after its checks", "checks-passed", false},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    fixture::write_old_state(dir.path());
    const std::u16string root = from_fs_path(dir.path());
    seen_counts.clear();
    failing_step = c.failing_step;
    EXPECT_EQ(commits_in_progress(), 0);
    bool committed = false;
    {
      FileTransaction transaction(root, fixture::selected_files(root), CommitMode::durable,
                                  LockMode::shared);
      fixture::stage_change(transaction, root);
      const CommitStepObserver previous = set_commit_step_observer(record_count);
      try {
        transaction.commit();
        committed = true;
      } catch (const std::exception&) {
      }
      set_commit_step_observer(previous);
    }
    EXPECT_EQ(committed, c.commits);
    ASSERT_FALSE(seen_counts.empty());
    for (const int count : seen_counts) EXPECT_EQ(count, 1);
    EXPECT_EQ(commits_in_progress(), 0);
  }
}

}  // namespace
}  // namespace pelmora77::database
