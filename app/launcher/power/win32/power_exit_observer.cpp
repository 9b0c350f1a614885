// The power-exit observer thread, its hidden window and the runner's start of it.
#include "app/launcher/power/win32/power_exit_observer.h"

#include "app/launcher/power/power_exit_schedule.h"
#include "app/launcher/state/win32/session_hooks.h"
#include "storage/transaction/commit_steps.h"

namespace pelmora77 {

namespace {

constexpr wchar_t kObserverClass[] = L"Pelmora77.PowerExitObserver.v1";
constexpr DWORD kStartWaitMs = 5000;
#ifndef PBT_APMSUSPEND
constexpr WPARAM PBT_APMSUSPEND = 4;
#endif
constexpr DWORD kDeviceNotifyWindowHandle = 0;  // DEVICE_NOTIFY_WINDOW_HANDLE

// Made once, kept for the life of the process: the launcher and the waiting loop read it.
std::atomic<PowerExitBlock*> process_block{nullptr};

// Resolved at run time: older systems lack the call.
void* register_suspend_notification(HWND window) {
  using RegisterFn = void*(WINAPI*)(HANDLE, DWORD);
  const auto call = reinterpret_cast<RegisterFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "RegisterSuspendResumeNotification")));
  if (call == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return call(window, kDeviceNotifyWindowHandle);
}

DWORD failed_status() {
  const DWORD error = GetLastError();
  return error != 0 ? error : ERROR_GEN_FAILURE;
}

}  // namespace

UINT power_exit_request_message() {
  static const UINT message = RegisterWindowMessageW(L"Pelmora77.PowerExit.Request.v1");
  return message;
}

bool power_exit_requested() {
  const PowerExitBlock* block = process_block.load(std::memory_order_acquire);
  return block != nullptr && block->requested.load(std::memory_order_acquire);
}

DWORD WINAPI power_exit_observer_thread(void* parameter) {
  auto& block = *static_cast<PowerExitBlock*>(parameter);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = power_exit_observer_window_proc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kObserverClass;
  if (RegisterClassW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    block.status = failed_status();
    SetEvent(block.started_event);
    return block.status;
  }
  block.observer_window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kObserverClass, L"",
                                          WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, &block);
  if (block.observer_window == nullptr) {
    block.status = failed_status();
  } else {
    block.notification = register_suspend_notification(block.observer_window);
    if (block.notification == nullptr) block.status = failed_status();
  }
  SetEvent(block.started_event);
  if (block.observer_window == nullptr) return block.status;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

LRESULT CALLBACK power_exit_observer_window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* block = reinterpret_cast<PowerExitBlock*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_POWERBROADCAST && w == PBT_APMSUSPEND && block != nullptr) {
    if (!block->requested.load(std::memory_order_acquire)) {
      block->deadline.store(GetTickCount64() + kPowerExitCloseMs, std::memory_order_release);
      block->requested.store(true, std::memory_order_release);
      PostMessageW(block->launcher_window, power_exit_request_message(), 0, 0);
    }
    wait_for_power_exit_deadline(*block);
  }
  return DefWindowProcW(window, message, w, l);
}

void wait_for_power_exit_deadline(PowerExitBlock& block) {
  HANDLE process = GetCurrentProcess();
  for (;;) {
    const PowerExitStep step =
        next_power_exit_step(GetTickCount64(), block.deadline.load(std::memory_order_acquire),
                             database::commits_in_progress() > 0);
    if (step.end_process) {
      TerminateProcess(process, kPowerExitCodeNoOrderlyClose);
      WaitForSingleObject(process, 1);
      continue;
    }
    // Returns only by time-out while the process lives.
    WaitForSingleObject(process, step.wait_ms);
  }
}

DWORD start_power_exit_observer(HWND launcher) {
  if (const PowerExitBlock* existing = process_block.load(std::memory_order_acquire))
    return existing->launcher_window == launcher ? existing->status : 1;
  if (launcher == nullptr || !IsWindow(launcher) || power_exit_request_message() == 0) return 1;
  auto* block = new PowerExitBlock;  // kept for the life of the process
  block->launcher_window = launcher;
  block->started_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (block->started_event == nullptr) {
    const DWORD error = failed_status();
    delete block;
    return error;
  }
  HANDLE thread = CreateThread(nullptr, 0, power_exit_observer_thread, block, 0, nullptr);
  if (thread == nullptr) {
    const DWORD error = failed_status();
    CloseHandle(block->started_event);
    delete block;
    return error;
  }
  CloseHandle(thread);
  process_block.store(block, std::memory_order_release);
  const DWORD waited = WaitForSingleObject(block->started_event, kStartWaitMs);
  if (waited == WAIT_OBJECT_0) return block->status;
  if (waited == WAIT_TIMEOUT) return 1;
  return failed_status();
}

}  // namespace pelmora77
