// The process-wide fault plan behind fault_injection.h. A plan's state lives in atomics, so the
// implementations may consult it from any thread; only one plan is armed at a time.
#include "platform/fault_injection.h"

#include <cstdlib>

#include "platform/os_file.h"

namespace pelmora77::platform::fault {

namespace detail {
std::atomic<bool> armed{false};
}  // namespace detail

namespace {

struct PlanState {
  std::atomic<uint32_t> operations{0};
  std::atomic<uint64_t> fail_at{0};
  std::atomic<uint32_t> code{0};
  std::atomic<bool> persistent{false};
  std::atomic<uint64_t> calls{0};
  std::atomic<uint64_t> failures{0};
  std::atomic<bool> in_use{false};
  std::function<void()> interference;  // set only while no call is counted
};

// Set while an interference runs on this thread, so that its own calls pass uncounted.
thread_local bool interfering = false;

PlanState& plan() {
  static PlanState state;
  return state;
}

}  // namespace

bool detail::fail_now(Operation operation) {
  PlanState& state = plan();
  if (interfering) return false;
  if ((state.operations.load() & operation_bit(operation)) == 0) return false;
  const uint64_t call = state.calls.fetch_add(1) + 1;
  const uint64_t fail_at = state.fail_at.load();
  if (fail_at == 0 || call < fail_at) return false;
  if (state.interference) {
    if (call == fail_at) {
      interfering = true;
      try {
        state.interference();
      } catch (...) {
        interfering = false;
        throw;
      }
      interfering = false;
    }
    return false;
  }
  if (call > fail_at && !state.persistent.load()) return false;
  state.failures.fetch_add(1);
  set_last_error(state.code.load());
  return true;
}

bool injected_write_result() {
  if (last_error() != nothing_written) return false;
  set_last_error(0);
  return true;
}

FaultPlan::FaultPlan(uint32_t operations, uint64_t fail_at, uint32_t code,
                     Persistence persistence) {
  PlanState& state = plan();
  // Two plans at once would count each other's calls: a test error, not a run-time condition.
  if (state.in_use.exchange(true)) std::abort();
  state.operations = operations;
  state.fail_at = fail_at;
  state.code = code;
  state.persistent = persistence == Persistence::from_then_on;
  state.calls = 0;
  state.failures = 0;
  state.interference = nullptr;
  detail::armed.store(true);
}

FaultPlan::FaultPlan(uint32_t operations, uint64_t at_call, std::function<void()> interference)
    : FaultPlan(operations, at_call, 0) {
  detail::armed.store(false);
  plan().interference = std::move(interference);
  detail::armed.store(true);
}

FaultPlan::~FaultPlan() {
  disarm();
  plan().interference = nullptr;
  plan().in_use.store(false);
}

uint64_t FaultPlan::calls() const { return plan().calls.load(); }
uint64_t FaultPlan::failures() const { return plan().failures.load(); }

void FaultPlan::disarm() {
  detail::armed.store(false);
  plan().operations.store(0);
}

}  // namespace pelmora77::platform::fault
