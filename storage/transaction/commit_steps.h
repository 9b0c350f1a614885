// Named steps of a commit, reported to an observer that only test programs install: a crash
// test kills its own process at the n-th step, a fault test throws there. Production code never
// installs an observer, and no setting or switch can; without one a step costs one load.
// While an observer is installed, journal and target writes go in two halves with a step
// between them, so that a kill can also land in the middle of a write.
#pragma once

namespace pelmora77::database {

using CommitStepObserver = void (*)(const char* step);

// Installs the observer for the whole process (null removes it); returns the previous one.
CommitStepObserver set_commit_step_observer(CommitStepObserver observer);

bool commit_step_observer_installed();

// Tells the observer, if any, that the step is reached; the observer may throw.
void reach_commit_step(const char* step);

// How many commits of this process are between their first and last step right now. A caller
// that is about to end the process may wait for it to fall to 0, so that the end does not cut
// a commit in half (recovery would still bring the files to a whole state).
int commits_in_progress();

// Counts one commit as in progress for its lifetime.
class CommitInProgress {
 public:
  CommitInProgress();
  ~CommitInProgress();
  CommitInProgress(const CommitInProgress&) = delete;
  CommitInProgress& operator=(const CommitInProgress&) = delete;
};

}  // namespace pelmora77::database
