#include "storage/transaction/commit_steps.h"

#include <atomic>

namespace pelmora77::database {

namespace {
std::atomic<CommitStepObserver> installed{nullptr};
std::atomic<int> running_commits{0};
}  // namespace

CommitStepObserver set_commit_step_observer(CommitStepObserver observer) {
  return installed.exchange(observer);
}

bool commit_step_observer_installed() {
  return installed.load(std::memory_order_relaxed) != nullptr;
}

void reach_commit_step(const char* step) {
  const CommitStepObserver observer = installed.load(std::memory_order_relaxed);
  if (observer != nullptr) observer(step);
}

}  // namespace pelmora77::database

namespace pelmora77::database {

int commits_in_progress() { return running_commits.load(std::memory_order_acquire); }

CommitInProgress::CommitInProgress() { running_commits.fetch_add(1, std::memory_order_acq_rel); }
CommitInProgress::~CommitInProgress() { running_commits.fetch_sub(1, std::memory_order_acq_rel); }

}  // namespace pelmora77::database
