// Filters through posix_spawn over socket pairs: a socket write never raises SIGPIPE
// (MSG_NOSIGNAL), and every wait is a poll bounded by the run's time limit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/child_process.h"
#include "platform/text_conversion.h"

extern char** environ;

namespace pelmora77::platform {

namespace {

using Clock = std::chrono::steady_clock;

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

int remaining_ms(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// Waits for the event; false when the deadline passed first.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, remaining_ms(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return true;  // let the read or write report it
  }
}

}  // namespace

FilterRunResult run_filter(const std::u16string& executable,
                           const std::vector<std::u16string>& arguments, std::string_view input,
                           const FilterRunOptions& options) {
  FilterRunResult result;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.timeout_ms);
  int in_pair[2];
  int out_pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in_pair) != 0) {
    result.start_error = static_cast<uint32_t>(errno);
    return result;
  }
  Fd in_parent(in_pair[0]), in_child(in_pair[1]);
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out_pair) != 0) {
    result.start_error = static_cast<uint32_t>(errno);
    return result;
  }
  Fd out_parent(out_pair[0]), out_child(out_pair[1]);
  Fd null_device(::open("/dev/null", O_WRONLY | O_CLOEXEC));

  std::vector<std::string> texts{utf16_to_utf8(executable)};
  for (const auto& argument : arguments) texts.push_back(utf16_to_utf8(argument));
  std::vector<char*> argv;
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const std::string folder = utf16_to_utf8(options.working_folder);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_child.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, out_child.get(), 1);
  posix_spawn_file_actions_adddup2(&actions,
                                   null_device.get() >= 0 ? null_device.get() : out_child.get(), 2);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, texts[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  in_child.reset();
  out_child.reset();
  null_device.reset();
  if (spawned != 0) {
    result.start_error = static_cast<uint32_t>(spawned);
    return result;
  }
  result.started = true;

  size_t written = 0;
  while (written < input.size()) {
    if (!wait_for(in_parent.get(), POLLOUT, deadline)) {
      result.timed_out = true;
      break;
    }
    const ssize_t n = ::send(in_parent.get(), input.data() + written, input.size() - written,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) {
      result.input_failed = true;
      break;
    }
    written += static_cast<size_t>(n);
  }
  in_parent.reset();

  char chunk[16384];
  while (!result.timed_out) {
    if (!wait_for(out_parent.get(), POLLIN, deadline)) {
      result.timed_out = true;
      break;
    }
    const ssize_t n = ::recv(out_parent.get(), chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (errno != EPIPE && errno != ECONNRESET) result.output_failed = true;
      break;
    }
    if (n == 0) break;
    if (result.output.size() + static_cast<size_t>(n) > options.max_output) {
      result.output_failed = true;
      continue;
    }
    result.output.append(chunk, static_cast<size_t>(n));
  }
  out_parent.reset();

  if (result.timed_out) ::kill(pid, SIGKILL);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, result.timed_out ? 0 : WNOHANG);
    if (done == pid) {
      if (!result.timed_out && WIFEXITED(status))
        result.exit_code = static_cast<uint32_t>(WEXITSTATUS(status));
      else if (!result.timed_out)
        result.exit_code = 128u + static_cast<uint32_t>(WTERMSIG(status));
      break;
    }
    if (done < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (remaining_ms(deadline) == 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      continue;
    }
    ::usleep(1000);
  }
  return result;
}

}  // namespace pelmora77::platform
