// Starting, waiting for and killing other processes, and ending this one at once without any
// clean-up (TerminateProcess / SIGKILL): used by tests that prove what a killed writer leaves.
// A child may also be run as a filter: its input given whole through a pipe, its output
// collected through another, under a time limit after which it is killed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

struct FilterRunOptions {
  std::u16string working_folder;  // empty: this process's current folder
  uint64_t max_output = 0;      // a chunk that would pass it is dropped and marks the output failed
  uint32_t timeout_ms = 60000;  // from the start to the child's exit
};

struct FilterRunResult {
  bool started = false;
  uint32_t start_error = 0;    // system code when the pipes or the child could not be made
  bool input_failed = false;   // a write failed or wrote nothing before all input was sent
  bool output_failed = false;  // too much output, or a read failed other than at its end
  bool timed_out = false;      // the time limit passed; the child was killed
  std::optional<uint32_t> exit_code;
  std::string output;
};

// Runs the executable with the arguments, its standard input a pipe that receives the whole
// input and is then closed, its standard output a pipe read in chunks of 16,384 bytes to its
// end, its standard error the null device. The input is written before the output is read.
FilterRunResult run_filter(const std::u16string& executable,
                           const std::vector<std::u16string>& arguments, std::string_view input,
                           const FilterRunOptions& options);

// Ends the calling process at once, as a crash or a kill by another process would.
[[noreturn]] void terminate_current_process();

}  // namespace pelmora77::platform
