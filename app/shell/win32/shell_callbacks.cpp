// The network failure notice, the session's message pump and the window-disabling scopes of the
// UI thread.
#include "app/shell/win32/shell_callbacks.h"

#include <algorithm>
#include <vector>

#include "app/shell/win32/runtime_shell_window.h"

namespace pelmora77 {
namespace {

constexpr UINT_PTR kShellDeliveryTimer = 0x48545450;  // "HTTP"
constexpr int kPumpBatch = 64;

// The thread's disabling scopes, and the windows to close once the last one ends.
struct DisablingRecord {
  std::vector<const WindowDisablingScope*> scopes;
  std::vector<HWND> close_when_done;
};
thread_local DisablingRecord disabling;
thread_local bool quit_seen = false;

}  // namespace

std::u16string network_failure_notice_text(std::string_view code) {
  if (code == "xml-http-cancelled") return {};
  if (code == "xml-http-timeout")
    return u"Сетевой запрос не выполнен: время ожидания истекло. Можно продолжать работу.";
  return u"Сетевой запрос выполнить не удалось. Можно продолжать работу.";
}

void notify_network_request_failure(State* state, std::string_view code) {
  const std::u16string text = network_failure_notice_text(code);
  if (text.empty() || state == nullptr) return;
  queue_pending_message_text(text);
  HWND shell = static_cast<HWND>(state->shell_window);
  if (shell != nullptr && IsWindow(shell)) SetTimer(shell, kShellDeliveryTimer, 50, nullptr);
}

bool pump_session_messages(State* state) {
  MSG message{};
  for (int i = 0; i < kPumpBatch && !quit_seen; ++i) {
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) break;
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      quit_seen = true;
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (quit_seen) return false;
  return state != nullptr && !state->session_ending;
}

WindowDisablingScope::WindowDisablingScope(State& state, HWND owner) {
  owner_ = owner != nullptr && IsWindow(owner) ? owner : static_cast<HWND>(state.shell_window);
  const bool disable = owner_ != nullptr && IsWindow(owner_) &&
                       owner_ != static_cast<HWND>(state.shell_window) && IsWindowEnabled(owner_);
  disabling.scopes.push_back(this);
  if (disable) {
    EnableWindow(owner_, FALSE);
    disabled_owner_ = true;
  }
}

WindowDisablingScope::~WindowDisablingScope() {
  if (disabled_owner_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
  auto& scopes = disabling.scopes;
  scopes.erase(std::remove(scopes.begin(), scopes.end(), this), scopes.end());
  if (!scopes.empty()) return;
  std::vector<HWND> windows;
  windows.swap(disabling.close_when_done);
  for (HWND window : windows) {
    if (IsWindow(window)) PostMessageW(window, WM_CLOSE, 0, 0);
  }
}

void close_when_disabling_scopes_end(HWND window) {
  if (disabling.scopes.empty()) {
    if (IsWindow(window)) PostMessageW(window, WM_CLOSE, 0, 0);
    return;
  }
  if (std::find(disabling.close_when_done.begin(), disabling.close_when_done.end(), window) ==
      disabling.close_when_done.end())
    disabling.close_when_done.push_back(window);
}

}  // namespace pelmora77
