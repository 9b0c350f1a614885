// Children through posix_spawn, waited for with waitpid; a kill is SIGKILL.
#include "platform/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/text_conversion.h"

extern char** environ;

namespace pelmora77::platform {

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  if (!exit_code_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), exit_code_(other.exit_code_) {
  other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    this->~ChildProcess();
    pid_ = other.pid_;
    exit_code_ = other.exit_code_;
    other.pid_ = -1;
  }
  return *this;
}

bool ChildProcess::start(const std::u16string& executable,
                         const std::vector<std::u16string>& arguments) {
  std::vector<std::string> texts;
  texts.push_back(utf16_to_utf8(executable));
  for (const auto& argument : arguments) texts.push_back(utf16_to_utf8(argument));
  std::vector<char*> argv;
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, texts[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return false;
  pid_ = pid;
  exit_code_.reset();
  return true;
}

std::optional<uint32_t> ChildProcess::wait(uint32_t timeout_ms) {
  if (exit_code_ || pid_ <= 0) return exit_code_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      if (WIFEXITED(status)) {
        exit_code_ = static_cast<uint32_t>(WEXITSTATUS(status));
      } else {
        exit_code_ = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? killed_exit_code
                                                                        : 128u + WTERMSIG(status);
      }
      return exit_code_;
    }
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void ChildProcess::kill() {
  if (pid_ > 0 && !exit_code_) ::kill(pid_, SIGKILL);
}

bool ChildProcess::running() const { return pid_ > 0 && !exit_code_; }

void terminate_current_process() {
  ::kill(::getpid(), SIGKILL);
  ::_exit(static_cast<int>(killed_exit_code));
}

}  // namespace pelmora77::platform
