#include "app/presentation/win32/modal_scope.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "app/presentation/win32/window_factory.h"

namespace pelmora77::presentation {
namespace {

thread_local std::vector<ModalScope*> modal_stack;
// Windows whose WM_CLOSE arrived while modal scopes ran; closed when the last scope ends.
thread_local std::vector<HWND> deferred_closes;

void close_deferred_windows() {
  std::vector<HWND> windows;
  windows.swap(deferred_closes);
  for (HWND window : windows) {
    if (IsWindow(window)) PostMessageW(window, WM_CLOSE, 0, 0);
  }
}

struct FocusReturn {
  HWND modal = nullptr;
  HWND focus = nullptr;
  WindowIdentity focus_identity;
};

// Guards the map; while it is held only IsWindow, IsWindowVisible, IsWindowEnabled, GetWindow
// and GetPropW are called.
std::mutex focus_mutex;
std::map<HWND, FocusReturn>& focus_returns() {
  static std::map<HWND, FocusReturn> map;
  return map;
}

bool usable(HWND window) {
  return window != nullptr && IsWindow(window) && IsWindowVisible(window) &&
         IsWindowEnabled(window);
}

}  // namespace

ModalScope::ModalScope(HWND modal_window, HWND owner) : modal_(modal_window), owner_(owner) {
  modal_identity_ = take_runtime_window_instance(modal_window);
  owner_identity_ = take_runtime_window_instance(owner);
  if (owner != nullptr && IsWindow(owner)) root_ = GetAncestor(owner, GA_ROOT);
  root_identity_ = take_runtime_window_instance(root_);
  disables_owner_ = is_runtime_window_instance(root_identity_) && IsWindowEnabled(root_);
  modal_stack.push_back(this);
  if (!disables_owner_) return;
  {
    std::lock_guard lock(focus_mutex);
    focus_returns()[root_] = {modal_, nullptr, {}};
  }
  EnableWindow(root_, FALSE);
}

ModalScope::~ModalScope() {
  end(false);
  const auto it = std::find(modal_stack.begin(), modal_stack.end(), this);
  if (it != modal_stack.end()) modal_stack.erase(it);
  if (modal_stack.empty()) close_deferred_windows();
}

void ModalScope::close_if_requested() {
  if (!close_requested_ || close_sent_ || !IsWindow(modal_)) return;
  // Only the innermost scope closes now; the outer ones follow as their loops resume.
  if (modal_stack.empty() || modal_stack.back() != this) return;
  close_sent_ = true;
  SendMessageW(modal_, WM_CLOSE, 0, 0);
}

bool defer_close_during_modal_scope(HWND window, UINT message, bool all_scopes) {
  if (message != WM_CLOSE || modal_stack.empty() || window == nullptr) return false;
  for (ModalScope* scope : modal_stack) {
    HWND modal = scope->modal_window();
    if (all_scopes || modal == window || IsChild(window, modal) || scope->owner() == window) {
      scope->request_close();
    }
  }
  if (std::find(deferred_closes.begin(), deferred_closes.end(), window) == deferred_closes.end()) {
    deferred_closes.push_back(window);
  }
  // Wakes the innermost loop so that it acts on the request even when no other message comes.
  if (HWND innermost = modal_stack.back()->modal_window(); IsWindow(innermost)) {
    PostMessageW(innermost, WM_NULL, 0, 0);
  }
  return true;
}

void cancel_all_modal_scopes() {
  if (modal_stack.empty()) return;
  for (ModalScope* scope : modal_stack) scope->request_close();
  if (HWND innermost = modal_stack.back()->modal_window(); IsWindow(innermost)) {
    PostMessageW(innermost, WM_NULL, 0, 0);
  }
}

void ModalScope::end(bool restore_activation) {
  if (ended_) return;
  ended_ = true;
  if (!disables_owner_) return;
  HWND focus = nullptr;
  {
    std::lock_guard lock(focus_mutex);
    const auto it = focus_returns().find(root_);
    if (it != focus_returns().end() && it->second.modal == modal_) {
      if (is_runtime_window_instance(it->second.focus_identity)) focus = it->second.focus;
      focus_returns().erase(it);
    }
  }
  const bool owned_foreground = restore_activation && owns_foreground_window(modal_);
  HWND foreground_before = GetForegroundWindow();
  if (!is_runtime_window_instance(root_identity_)) return;
  EnableWindow(root_, TRUE);
  if (!restore_activation || !owned_foreground) return;
  if (!IsWindowVisible(root_) || !IsWindowEnabled(root_)) return;
  HWND foreground_now = GetForegroundWindow();
  if (foreground_now != foreground_before && foreground_now != root_) return;
  SetForegroundWindow(root_);
  if (GetForegroundWindow() != root_) return;
  SetActiveWindow(root_);
  if (usable(focus) && GetAncestor(focus, GA_ROOT) == root_) {
    SetFocus(focus);
  } else if (is_runtime_window_instance(owner_identity_) && usable(owner_)) {
    SetFocus(owner_);
  }
}

void end_modal_scope(HWND modal_window, bool restore_activation) {
  for (auto it = modal_stack.rbegin(); it != modal_stack.rend(); ++it) {
    if ((*it)->modal_window() == modal_window) {
      (*it)->end(restore_activation);
      return;
    }
  }
}

HWND current_modal_window() {
  if (modal_stack.empty()) return nullptr;
  return modal_stack.back()->current_window();
}

bool owns_foreground_window(HWND window) {
  HWND foreground = GetForegroundWindow();
  if (foreground == nullptr || window == nullptr) return false;
  if (foreground == window || IsChild(window, foreground)) return true;
  for (HWND owner = GetWindow(foreground, GW_OWNER); owner != nullptr;
       owner = GetWindow(owner, GW_OWNER)) {
    if (owner == window) return true;
  }
  return false;
}

bool remember_modal_owner_focus(HWND window) {
  if (!IsWindow(window) || !IsWindowVisible(window)) return false;
  HWND root = GetAncestor(window, GA_ROOT);
  if (root == nullptr || !IsWindow(root) || !IsWindowVisible(root) || IsWindowEnabled(root)) {
    return false;
  }
  for (HWND step = window; step != nullptr && step != root; step = GetParent(step)) {
    if ((GetWindowLongPtrW(step, GWL_STYLE) & WS_DISABLED) != 0) return false;
  }
  const WindowIdentity identity = take_runtime_window_instance(window);
  std::lock_guard lock(focus_mutex);
  const auto it = focus_returns().find(root);
  if (it == focus_returns().end()) return false;
  HWND modal = it->second.modal;
  if (!usable(modal) || GetWindow(modal, GW_OWNER) != root) return false;
  it->second.focus = window;
  it->second.focus_identity = identity;
  return true;
}

int modal_scope_depth() { return static_cast<int>(modal_stack.size()); }

int run_modal_dialog_loop(HWND dialog, HWND owner, bool dialog_navigation,
                          MessagePreFilter pre_filter, void* pre_filter_data) {
  if (dialog == nullptr || !IsWindow(dialog)) return -1;
  ModalScope scope(dialog, owner);
  MSG message{};
  while (IsWindow(dialog)) {
    const BOOL status = GetMessageW(&message, nullptr, 0, 0);
    if (status == 0 || status == -1) {
      if (IsWindow(dialog)) DestroyWindow(dialog);
      if (status == 0) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return 1;
      }
      return -1;
    }
    if (pre_filter != nullptr && pre_filter(message, pre_filter_data)) {
      scope.close_if_requested();
      continue;
    }
    if (!dialog_navigation || !IsDialogMessageW(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    scope.close_if_requested();
  }
  return 0;
}

void center_window_on_owner(HWND window, HWND owner, int client_width, int client_height) {
  if (window == nullptr || !IsWindow(window) || client_width <= 0 || client_height <= 0) return;
  RECT frame{0, 0, client_width, client_height};
  adjust_window_rect_ex_for_dpi(frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                                false, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)),
                                window_dpi(window));
  RECT reference{};
  if (owner != nullptr && IsWindow(owner)) {
    GetWindowRect(owner, &reference);
  } else {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    reference = info.rcWork;
  }
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const int x = reference.left + (reference.right - reference.left - width) / 2;
  const int y = reference.top + (reference.bottom - reference.top - height) / 2;
  SetWindowPos(window, nullptr, x, y, width, height, SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

}  // namespace pelmora77::presentation
