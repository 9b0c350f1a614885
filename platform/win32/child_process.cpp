// Children through CreateProcessW; a kill is TerminateProcess.
#include "platform/child_process.h"

#include <windows.h>

namespace pelmora77::platform {

namespace {

// One argument quoted the way the C run time's command-line parser reads it back.
void append_quoted(std::wstring& line, const std::u16string& argument) {
  line.push_back(L'"');
  size_t backslashes = 0;
  for (const char16_t unit : argument) {
    if (unit == u'\\') {
      ++backslashes;
      continue;
    }
    if (unit == u'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line.push_back(static_cast<wchar_t>(unit));
  }
  line.append(backslashes * 2, L'\\');
  line.push_back(L'"');
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (handle_ == nullptr) return;
  if (!exit_code_) {
    TerminateProcess(handle_, killed_exit_code);
    WaitForSingleObject(handle_, INFINITE);
  }
  CloseHandle(handle_);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : handle_(other.handle_), exit_code_(other.exit_code_) {
  other.handle_ = nullptr;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    this->~ChildProcess();
    handle_ = other.handle_;
    exit_code_ = other.exit_code_;
    other.handle_ = nullptr;
  }
  return *this;
}

bool ChildProcess::start(const std::u16string& executable,
                         const std::vector<std::u16string>& arguments) {
  std::wstring line;
  append_quoted(line, executable);
  for (const auto& argument : arguments) {
    line.push_back(L' ');
    append_quoted(line, argument);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // A console child of a process without a console gets a console of its own, which under Wine
  // is one more process, a console host, that the child must start and wait for while it sets
  // itself up; under heavy load that start failed now and then, the child ended before it was set
  // up and CreateProcessW reported the system's internal error (1359). Such a child starts
  // without a console instead: its output had nowhere visible to go either way (these children
  // report through files and exit codes). A parent with a console shares it, as before.
  const DWORD flags = GetConsoleWindow() == nullptr ? DETACHED_PROCESS : 0;
  // The internal error may still come from a child that died before it was set up for another
  // reason of the moment (no memory for it); a few tries with a short pause ride over it.
  for (DWORD attempt = 1;; ++attempt) {
    if (CreateProcessW(reinterpret_cast<const wchar_t*>(executable.c_str()), line.data(), nullptr,
                       nullptr, FALSE, flags, nullptr, nullptr, &startup, &info))
      break;
    if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3) return false;
    Sleep(50 * attempt);
  }
  CloseHandle(info.hThread);
  handle_ = info.hProcess;
  exit_code_.reset();
  return true;
}

std::optional<uint32_t> ChildProcess::wait(uint32_t timeout_ms) {
  if (exit_code_ || handle_ == nullptr) return exit_code_;
  if (WaitForSingleObject(handle_, timeout_ms) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(handle_, &code)) return std::nullopt;
  exit_code_ = code;
  return exit_code_;
}

void ChildProcess::kill() {
  if (handle_ != nullptr && !exit_code_) TerminateProcess(handle_, killed_exit_code);
}

bool ChildProcess::running() const { return handle_ != nullptr && !exit_code_; }

void terminate_current_process() {
  TerminateProcess(GetCurrentProcess(), killed_exit_code);
  ExitProcess(killed_exit_code);
}

}  // namespace pelmora77::platform
