// The state's list of runtime windows against the live windows: instance numbers on the window
// property, registration, pruning into the shell's tab strip, closing and owner links.
#include "app/shell/win32/runtime_window_registry.h"

#include <commctrl.h>

#include "app/launcher/state/win32/session_hooks.h"
#include "app/presentation/win32/semantic_icon.h"
#include "app/presentation/win32/window_identity.h"
#include "app/shell/win32/workspace_window_manager.h"

namespace pelmora77 {
namespace {

constexpr wchar_t kInstanceProperty[] = L"Pelmora77.RuntimeWindow.Instance";
constexpr UINT kLastRuntimeWindowClosed = WM_APP + 0x7B;

bool registered_alive(const void* window) {
  return window != nullptr && IsWindow(static_cast<HWND>(const_cast<void*>(window)));
}

// The window holds the foreground: it is the foreground window, contains it or owns it.
bool holds_foreground(HWND window) {
  HWND foreground = GetForegroundWindow();
  if (foreground == nullptr) return false;
  if (foreground == window || IsChild(window, foreground)) return true;
  for (HWND owner = GetWindow(foreground, GW_OWNER); owner != nullptr;
       owner = GetWindow(owner, GW_OWNER)) {
    if (owner == window) return true;
  }
  return false;
}

}  // namespace

RuntimeWindowInstance take_runtime_window_instance(HWND window) {
  const presentation::WindowIdentity identity = presentation::take_runtime_window_instance(window);
  // Numbers beyond 32 bits (after wrap-around) are never handed out as instances.
  if (identity.window == nullptr || identity.instance == 0 || identity.instance > UINT32_MAX) {
    return {};
  }
  return {identity.window, static_cast<uint32_t>(identity.instance)};
}

RuntimeWindowInstance runtime_window_instance(HWND window) {
  if (window == nullptr || !IsWindow(window)) return {};
  const auto number = reinterpret_cast<uintptr_t>(GetPropW(window, kInstanceProperty));
  return {window, static_cast<uint32_t>(number)};
}

bool is_runtime_window_instance(HWND window, uint32_t number) {
  return presentation::is_runtime_window_instance({window, number});
}

void register_runtime_window(State& state, HWND window, const std::u16string& key, bool adopt,
                             presentation::SemanticIconDescriptor icon) {
  if (window == nullptr) return;
  presentation::set_semantic_icon(window, icon);
  if (adopt && state.use_main_window && !state.workspace_adoption_blocked &&
      state.workspace_adoption_holds == 0 && state.workspace != nullptr &&
      registered_alive(state.workspace->host())) {
    state.workspace->adopt_window(window);
  }
  RuntimeWindowEntry entry;
  entry.window = window;
  entry.key = key;
  entry.icon_left = icon.left;
  entry.icon_right = icon.right;
  entry.icon_present = true;
  entry.instance = take_runtime_window_instance(window);
  state.runtime_windows.push_back(std::move(entry));
  prune_closed_runtime_windows(state);
}

void stamp_runtime_window(State& state, HWND window, RuntimeWindowInstance owner,
                          RuntimeWindowLink link) {
  RuntimeWindowEntry* entry = find_runtime_window_entry(state, window);
  if (entry == nullptr) return;
  entry->owner = owner;
  entry->link = link;
}

bool tag_runtime_window(State& state, HWND window, const std::string& tag) {
  return tag_runtime_window_entry(state, window, tag) && registered_alive(window);
}

void prune_closed_runtime_windows(State& state) {
  std::erase_if(state.runtime_windows,
                [](const RuntimeWindowEntry& entry) { return !registered_alive(entry.window); });
  if (state.active_runtime_window != nullptr && !registered_alive(state.active_runtime_window)) {
    state.active_runtime_window = nullptr;
  }
  HWND tabs = static_cast<HWND>(state.shell_tabs);
  if (tabs == nullptr || !IsWindow(tabs)) return;
  SendMessageW(tabs, TCM_DELETEALLITEMS, 0, 0);
  int index = 0;
  for (const RuntimeWindowEntry& entry : state.runtime_windows) {
    HWND window = static_cast<HWND>(entry.window);
    if (!IsWindow(window)) continue;
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    item.lParam = reinterpret_cast<LPARAM>(window);
    SendMessageW(tabs, TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
    if (entry.window == state.active_runtime_window) SendMessageW(tabs, TCM_SETCURSEL, index, 0);
    ++index;
  }
}

std::vector<HWND> list_open_runtime_windows(State& state) {
  prune_closed_runtime_windows(state);
  std::vector<HWND> windows;
  for (const RuntimeWindowEntry& entry : state.runtime_windows) {
    windows.push_back(static_cast<HWND>(entry.window));
  }
  return windows;
}

void close_runtime_window(State& state, HWND window) {
  if (window == nullptr) return;
  RemovePropW(window, kInstanceProperty);
  presentation::clear_semantic_icon(window);
  std::erase_if(state.runtime_windows,
                [window](const RuntimeWindowEntry& entry) { return entry.window == window; });
  if (state.active_runtime_window == window) state.active_runtime_window = nullptr;
  prune_closed_runtime_windows(state);
  HWND launcher = static_cast<HWND>(state.launcher_window);
  if (state.external_session_authorized && state.keep_authorization && !state.closing &&
      state.runtime_windows.empty() && launcher != nullptr) {
    PostMessageW(launcher, kLastRuntimeWindowClosed, 0, 0);
  }
}

bool close_owned_runtime_windows(State& state, HWND window) {
  const RuntimeWindowInstance self = runtime_window_instance(window);
  const std::vector<RuntimeWindowEntry> snapshot = state.runtime_windows;
  for (const RuntimeWindowEntry& entry : snapshot) {
    if (entry.link != RuntimeWindowLink::owned && entry.link != RuntimeWindowLink::choice) continue;
    if (entry.owner.window != window || entry.owner.number != self.number) continue;
    HWND owned = static_cast<HWND>(entry.window);
    const uint32_t number = entry.instance.number;
    if (!is_runtime_window_instance(owned, number)) continue;
    SendMessageW(owned, WM_CLOSE, 0, 0);
    if (is_runtime_window_instance(owned, number)) return false;
  }
  return true;
}

void return_focus_to_choice_owner(State& state, HWND window) {
  if (state.closing || !holds_foreground(window)) return;
  RuntimeWindowEntry* entry = nullptr;
  for (RuntimeWindowEntry& candidate : state.runtime_windows) {
    if (candidate.window == window && candidate.link == RuntimeWindowLink::choice) {
      entry = &candidate;
      break;
    }
  }
  if (entry == nullptr) return;
  HWND owner = static_cast<HWND>(entry->owner.window);
  if (runtime_window_is_registered(state, owner, entry->owner.number) && IsWindowVisible(owner) &&
      IsWindowEnabled(owner)) {
    activate_window(state, owner);
  }
}

bool runtime_window_is_registered(State& state, HWND window, uint32_t number) {
  if (!is_runtime_window_instance(window, number)) return false;
  for (const RuntimeWindowEntry& entry : state.runtime_windows) {
    if (entry.window == window && entry.instance.number == number) return true;
  }
  return false;
}

void activate_window(State& state, HWND window) {
  if (window == nullptr || !IsWindow(window) || !IsWindowEnabled(window)) return;
  if (state.closing) return;
  ++state.activation_generation;
  bool done = false;
  WorkspaceWindowManager* workspace = state.workspace.get();
  if (workspace != nullptr && workspace->contains_window(window)) {
    HWND root = GetAncestor(window, GA_ROOT);
    if (root != nullptr && IsIconic(root)) ShowWindow(root, SW_RESTORE);
    SetForegroundWindow(root);
    SetActiveWindow(root);
    done = workspace->activate_window(window);
  }
  if (!done) {
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    BringWindowToTop(window);
    SetForegroundWindow(window);
    SetActiveWindow(window);
  }
  state.active_runtime_window = window;
  prune_closed_runtime_windows(state);
}

bool refresh_owner_wait_cursor(HWND window) {
  for (HWND current = window; current != nullptr; current = GetParent(current)) {
    if (GetPropW(current, kOwnerWaitCursorProperty) == nullptr) continue;
    POINT cursor{};
    RECT bounds{};
    if (IsWindow(current) && GetCursorPos(&cursor) && GetWindowRect(current, &bounds) &&
        PtInRect(&bounds, cursor)) {
      SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    }
    return true;
  }
  return false;
}

OwnerWaitCursorScope::OwnerWaitCursorScope(HWND window) : window_(window) {
  if (window_ == nullptr || !IsWindow(window_)) return;
  const auto count = reinterpret_cast<uintptr_t>(GetPropW(window_, kOwnerWaitCursorProperty));
  SetPropW(window_, kOwnerWaitCursorProperty, reinterpret_cast<HANDLE>(count + 1));
}

OwnerWaitCursorScope::~OwnerWaitCursorScope() {
  if (window_ == nullptr || !IsWindow(window_)) return;
  const auto count = reinterpret_cast<uintptr_t>(GetPropW(window_, kOwnerWaitCursorProperty));
  if (count <= 1) {
    RemovePropW(window_, kOwnerWaitCursorProperty);
  } else {
    SetPropW(window_, kOwnerWaitCursorProperty, reinterpret_cast<HANDLE>(count - 1));
  }
}

}  // namespace pelmora77
