#include "storage/transaction/commit_steps.h"

#include <atomic>

namespace pelmora77::database {

namespace {
std::atomic<CommitStepObserver> installed{nullptr};
}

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
