// Starting, waiting for and killing other processes, and ending this one at once without any
// clean-up (TerminateProcess / SIGKILL): used by tests that prove what a killed writer leaves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmora77::platform {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills a child that is still running, then reaps it
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the executable with the arguments (each passed as one argument); false on failure.
  bool start(const std::u16string& executable, const std::vector<std::u16string>& arguments);
  // Waits up to timeout_ms for the end; the exit code, or empty when it still runs. A child
  // killed by kill() or terminate_current_process() reports killed_exit_code.
  std::optional<uint32_t> wait(uint32_t timeout_ms);
  void kill();
  bool running() const;

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int pid_ = -1;
#endif
  std::optional<uint32_t> exit_code_;
};

inline constexpr uint32_t killed_exit_code = 137;

// Ends the calling process at once, as a crash or a kill by another process would.
[[noreturn]] void terminate_current_process();

}  // namespace pelmora77::platform
