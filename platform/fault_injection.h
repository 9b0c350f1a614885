// A test seam under the file calls of the platform layer: a test arms a FaultPlan, and the Nth
// call of the chosen kinds fails with the chosen system error code, exactly the way the real
// call reports a failure (false, the code in last_error(), nothing done). Nothing but code that
// constructs a FaultPlan arms it (there is no setting or environment switch); disarmed, each
// call pays one relaxed atomic load.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace pelmora77::platform::fault {

enum class Operation : uint32_t {
  open,           // OsFile::open
  read,           // OsFile::read, read_whole_file
  write,          // OsFile::write, OsFile::set_end_of_file
  flush,          // OsFile::flush, flush_folder
  lock,           // OsFile::lock_range
  move,           // move_file
  remove,         // delete_file, remove_folder
  create_folder,  // create_folder, create_folders
  list_folder,    // list_folder
  inspect,        // path_info, canonical_path, weakly_canonical_path, file_id
};

inline constexpr uint32_t operation_bit(Operation operation) {
  return 1u << static_cast<uint32_t>(operation);
}
inline constexpr uint32_t every_operation = (1u << 10) - 1;

namespace detail {
extern std::atomic<bool> armed;
bool fail_now(Operation operation);
}  // namespace detail

// True when the armed plan fails this call; the code is then in last_error(). Implementations
// call it first thing and return their failure as they would for the system's.
inline bool injected(Operation operation) {
  if (!detail::armed.load(std::memory_order_relaxed)) return false;
  return detail::fail_now(operation);
}

// A plan armed with this code makes its chosen writes report success with 0 bytes written (as
// a device may) instead of failing; last_error() is then 0.
inline constexpr uint32_t nothing_written = 0xFFFFFFFFu;

// What OsFile::write returns when injected() chose the call: true (nothing written) for a plan
// of nothing_written, false (the failure) otherwise.
bool injected_write_result();

enum class Persistence {
  once,         // only the chosen call fails; later calls go to the system
  from_then_on  // the chosen call and every later call of the kinds fail (a device gone)
};

// Armed for its lifetime, one at a time per process. Counts the calls of the chosen kinds
// (operations: a mask of operation_bit) and fails call number fail_at (1-based; 0 never fails).
class FaultPlan {
 public:
  FaultPlan(uint32_t operations, uint64_t fail_at, uint32_t code,
            Persistence persistence = Persistence::once);
  // Fails nothing: just before call number at_call of the chosen kinds, runs interference (what
  // another process might do to a file at that moment), then lets the call go to the system.
  // The interference's own file calls are not counted.
  FaultPlan(uint32_t operations, uint64_t at_call, std::function<void()> interference);
  ~FaultPlan();
  FaultPlan(const FaultPlan&) = delete;
  FaultPlan& operator=(const FaultPlan&) = delete;

  // Calls of the chosen kinds so far, and how many of them failed.
  uint64_t calls() const;
  uint64_t failures() const;

  // Stops failing (the counts stay) before the plan ends, e.g. to run recovery.
  void disarm();
};

}  // namespace pelmora77::platform::fault
