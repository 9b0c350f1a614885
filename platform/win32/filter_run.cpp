// Filters through CreateProcessW over anonymous pipes. A watchdog thread ends the child at the
// time limit; its pipe ends close with it, so a blocked write or read in this thread returns.
// The child inherits its three standard handles only: pipes that other threads are making for
// their own children at the same moment must not stay open in this one (the other child would
// then never see the end of its input while this child lives). It starts without a console
// (DETACHED_PROCESS): it needs none, its standard handles being the pipes, and a hidden console
// (CREATE_NO_WINDOW) is one more process, a console host, that the child must start and wait for
// while it sets itself up; under heavy load that start failed now and then, the child ended
// before it was set up and CreateProcessW reported the system's internal error.
#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/child_process.h"

namespace pelmora77::platform {

namespace {

constexpr DWORD kStartAttempts = 3;

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  HANDLE* out() { return &h_; }
  void reset() {
    if (h_ != nullptr) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// Starts the child with exactly the given handles inheritable into it. Where the attribute list
// cannot be made, it falls back to inheriting every inheritable handle.
BOOL create_with_handles(std::wstring& line, const std::wstring& folder, STARTUPINFOW startup,
                         std::vector<HANDLE> handles, PROCESS_INFORMATION& process) {
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  const bool listed = size != 0 && InitializeProcThreadAttributeList(list, 1, 0, &size);
  const bool updated = listed && UpdateProcThreadAttribute(
                                     list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                     handles.size() * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXW extended{};
  extended.StartupInfo = startup;
  extended.StartupInfo.cb = sizeof extended;
  extended.lpAttributeList = list;
  const DWORD flags = DETACHED_PROCESS | (updated ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                      folder.empty() ? nullptr : folder.c_str(),
                                      updated ? &extended.StartupInfo : &startup, &process);
  const DWORD error = GetLastError();
  if (listed) DeleteProcThreadAttributeList(list);
  SetLastError(error);
  return started;
}

}  // namespace

FilterRunResult run_filter(const std::u16string& executable,
                           const std::vector<std::u16string>& arguments, std::string_view input,
                           const FilterRunOptions& options) {
  FilterRunResult result;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle in_read, in_write, out_read, out_write;
  if (!CreatePipe(in_read.out(), in_write.out(), &inherit, 0) ||
      !CreatePipe(out_read.out(), out_write.out(), &inherit, 0) ||
      !SetHandleInformation(in_write.get(), HANDLE_FLAG_INHERIT, 0) ||
      !SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0)) {
    result.start_error = GetLastError();
    return result;
  }
  Handle null_device(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, OPEN_EXISTING, 0, nullptr));

  std::wstring line = L"\"" + std::wstring(executable.begin(), executable.end()) + L"\"";
  for (const auto& argument : arguments) {
    line += L" ";
    line.append(argument.begin(), argument.end());
  }
  std::wstring folder(options.working_folder.begin(), options.working_folder.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read.get();
  startup.hStdOutput = out_write.get();
  startup.hStdError = null_device.get() != nullptr ? null_device.get() : out_write.get();
  PROCESS_INFORMATION process{};
  std::vector<HANDLE> handles{in_read.get(), out_write.get()};
  if (startup.hStdError != out_write.get()) handles.push_back(startup.hStdError);
  BOOL started = FALSE;
  DWORD start_error = 0;
  // A start can still fail with the system's internal error when the child dies before it is set
  // up for a transient cause (no memory for it at that moment); a few tries with a short pause
  // ride over that, any other error ends the run at once.
  for (DWORD attempt = 1; attempt <= kStartAttempts; ++attempt) {
    started = create_with_handles(line, folder, startup, handles, process);
    start_error = GetLastError();
    if (started || start_error != ERROR_INTERNAL_ERROR) break;
    Sleep(50 * attempt);
  }
  in_read.reset();
  out_write.reset();
  null_device.reset();
  if (!started) {
    result.start_error = start_error;
    return result;
  }
  result.started = true;
  Handle process_handle(process.hProcess);
  Handle thread_handle(process.hThread);

  Handle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<bool> killed{false};
  std::thread watchdog([&] {
    HANDLE both[2] = {stop.get(), process_handle.get()};
    if (WaitForMultipleObjects(2, both, FALSE, options.timeout_ms) == WAIT_TIMEOUT) {
      killed = true;
      TerminateProcess(process_handle.get(), killed_exit_code);
    }
  });

  size_t written = 0;
  while (written < input.size()) {
    const DWORD part = static_cast<DWORD>(std::min<size_t>(input.size() - written, 1u << 20));
    DWORD done = 0;
    if (!WriteFile(in_write.get(), input.data() + written, part, &done, nullptr) || done == 0) {
      result.input_failed = true;
      break;
    }
    written += done;
  }
  in_write.reset();

  char chunk[16384];
  for (;;) {
    DWORD done = 0;
    if (!ReadFile(out_read.get(), chunk, sizeof chunk, &done, nullptr)) {
      if (GetLastError() != ERROR_BROKEN_PIPE) result.output_failed = true;
      break;
    }
    if (done == 0) break;
    if (result.output.size() + done > options.max_output) {
      result.output_failed = true;
      continue;
    }
    result.output.append(chunk, done);
  }
  out_read.reset();
  WaitForSingleObject(process_handle.get(), INFINITE);
  SetEvent(stop.get());
  watchdog.join();
  result.timed_out = killed;
  DWORD code = 0;
  if (!result.timed_out && GetExitCodeProcess(process_handle.get(), &code)) result.exit_code = code;
  return result;
}

}  // namespace pelmora77::platform
