// The classic workspace's host, its managed windows and the shell's client layout.
#include "app/shell/win32/workspace_window_manager.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "app/presentation/win32/native_controls.h"
#include "app/presentation/win32/window_factory.h"
#include "app/shell/win32/message_panel.h"
#include "app/shell/win32/runtime_window_registry.h"

namespace pelmora77 {
namespace {

constexpr wchar_t kHostClass[] = L"Pelmora77WorkspaceWindowHost";
constexpr wchar_t kInactiveProperty[] = L"Pelmora77.Presentation.Inactive";
constexpr UINT_PTR kWorkspaceSubclass = 406647;
constexpr UINT kRestoreItem = 29089;
constexpr UINT kMinimizeItem = 29090;
constexpr UINT kMaximizeItem = 29091;
constexpr UINT kCloseItem = 29092;

LayoutRect to_layout(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT to_rect(const LayoutRect& r) { return {r.left, r.top, r.right, r.bottom}; }

bool register_host_class() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WorkspaceWindowManager::host_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = kHostClass;
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  registered = true;
  return true;
}

WorkspaceWindowManager* manager_of_host(HWND host) {
  return reinterpret_cast<WorkspaceWindowManager*>(GetWindowLongPtrW(host, GWLP_USERDATA));
}

// The manager of a managed window: its parents up to the host.
WorkspaceWindowManager* manager_above(HWND window) {
  for (HWND parent = GetParent(window); parent != nullptr; parent = GetParent(parent)) {
    if (presentation::window_class_name(parent) == kHostClass) return manager_of_host(parent);
  }
  return nullptr;
}

void move_to(HWND window, const RECT& r, UINT flags) {
  SetWindowPos(window, HWND_TOP, r.left, r.top, std::max<LONG>(1, r.right - r.left),
               std::max<LONG>(1, r.bottom - r.top), flags);
}

int dpi_of(HWND window) { return static_cast<int>(presentation::window_dpi(window)); }

int tab_row_height(HWND window) { return MulDiv(26, dpi_of(window), 96); }

}  // namespace

WorkspaceWindowManager::~WorkspaceWindowManager() {
  // The host and the frame subclass die with the shell; only records are freed here.
  windows_.clear();
}

bool WorkspaceWindowManager::on_owner_thread() const {
  return owner_thread_ != 0 && owner_thread_ == GetCurrentThreadId();
}

bool WorkspaceWindowManager::create_host(HWND frame) {
  if (host_ != nullptr && IsWindow(host_)) return frame == frame_;
  if (frame == nullptr || !IsWindow(frame)) return false;
  if (!register_host_class()) return false;
  frame_ = frame;
  owner_thread_ = GetCurrentThreadId();
  RECT client{};
  GetClientRect(frame, &client);
  host_ = presentation::create_window(
      presentation::kContainerWindow, L"workspace-container", 0, kHostClass, L"",
      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, client.right, client.bottom,
      frame, nullptr, GetModuleHandleW(nullptr), this);
  if (host_ == nullptr) {
    frame_ = nullptr;
    owner_thread_ = 0;
    return false;
  }
  frame_active_ = GetActiveWindow() == frame;
  if (!SetWindowSubclass(frame, frame_proc, kWorkspaceSubclass,
                         reinterpret_cast<DWORD_PTR>(this))) {
    detach_all();
    return false;
  }
  return true;
}

bool WorkspaceWindowManager::adopt_window(HWND window) {
  if (!on_owner_thread() || window == nullptr || !IsWindow(window) || host_ == nullptr ||
      contains_window(window)) {
    return false;
  }
  auto record = std::make_unique<ManagedWorkspaceWindow>();
  record->window = window;
  record->saved_owner = GetWindowLongPtrW(window, GWLP_HWNDPARENT);
  record->saved_style = GetWindowLongPtrW(window, GWL_STYLE);
  record->saved_ex_style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  record->was_visible = IsWindowVisible(window) != FALSE;
  record->saved_placement.length = sizeof(WINDOWPLACEMENT);
  GetWindowPlacement(window, &record->saved_placement);
  GetWindowRect(window, &record->saved_rect);
  const LONG_PTR style =
      (record->saved_style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD | WS_CLIPSIBLINGS;
  SetWindowLongPtrW(window, GWL_STYLE, style);
  SetWindowLongPtrW(window, GWL_EXSTYLE,
                    record->saved_ex_style & ~static_cast<LONG_PTR>(WS_EX_APPWINDOW));
  SetParent(window, host_);
  // A new window keeps its size and cascades from the top-left corner of the workspace.
  const LONG offset = static_cast<LONG>((windows_.size() % 10) * 28);
  record->normal_rect = {offset, offset,
                         offset + record->saved_rect.right - record->saved_rect.left,
                         offset + record->saved_rect.bottom - record->saved_rect.top};
  ManagedWorkspaceWindow* raw = record.get();
  windows_.push_back(std::move(record));
  raw->subclassed = SetWindowSubclass(window, managed_window_proc, kWorkspaceSubclass,
                                      reinterpret_cast<DWORD_PTR>(raw)) != FALSE;
  relayout(false);
  ShowWindow(window, SW_SHOWNA);
  activate_window(window);
  return true;
}

bool WorkspaceWindowManager::activate_window(HWND window) {
  if (!on_owner_thread()) return false;
  ManagedWorkspaceWindow* record = find_managed_window(window);
  if (record == nullptr || !IsWindow(window)) return false;
  if (record->minimized) restore_window(*record);
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetFocus(window);
  set_active_window(window);
  return true;
}

void WorkspaceWindowManager::set_active_window(HWND window) {
  if (window == active_) return;
  HWND previous = active_;
  active_ = window;
  if (previous != nullptr && IsWindow(previous)) {
    SetPropW(previous, kInactiveProperty, reinterpret_cast<HANDLE>(1));
    SendMessageW(previous, kWorkspaceCaptionStateMessage, 0, 0);
  }
  if (active_ != window) return;  // handling the message activated another window
  if (window != nullptr && IsWindow(window)) {
    if (frame_active_) {
      RemovePropW(window, kInactiveProperty);
    } else {
      SetPropW(window, kInactiveProperty, reinterpret_cast<HANDLE>(1));
    }
    SendMessageW(window, kWorkspaceCaptionStateMessage, frame_active_ ? 1 : 0, 0);
  }
}

size_t WorkspaceWindowManager::minimized_count() const {
  return static_cast<size_t>(std::count_if(windows_.begin(), windows_.end(),
                                           [](const auto& record) { return record->minimized; }));
}

LayoutRect WorkspaceWindowManager::area_rect(bool exclude_strip) const {
  return to_layout(client_area(exclude_strip));
}

RECT WorkspaceWindowManager::client_area(bool exclude_strip) const {
  RECT client{};
  if (host_ == nullptr || !IsWindow(host_)) return client;
  GetClientRect(host_, &client);
  return to_rect(workspace_area(to_layout(client), minimized_count(), exclude_strip));
}

bool WorkspaceWindowManager::contains_window(HWND window) const {
  return std::any_of(windows_.begin(), windows_.end(),
                     [window](const auto& record) { return record->window == window; });
}

ManagedWorkspaceWindow* WorkspaceWindowManager::find_managed_window(HWND window) {
  for (auto& record : windows_) {
    if (record->window == window) return record.get();
  }
  return nullptr;
}

void WorkspaceWindowManager::layout_minimized_strip() {
  RECT client{};
  if (host_ != nullptr) GetClientRect(host_, &client);
  const size_t count = minimized_count();
  size_t index = 0;
  for (auto& record : windows_) {
    if (!record->minimized) continue;
    record->tile_rect = to_rect(minimized_tile(to_layout(client), index++, count));
  }
}

void WorkspaceWindowManager::relayout(bool tile) {
  layout_minimized_strip();
  const LayoutRect area = area_rect(true);
  std::vector<ManagedWorkspaceWindow*> normal;
  for (auto& record : windows_) {
    if (!IsWindow(record->window) || record->minimized) continue;
    if (record->maximized) {
      move_to(record->window, to_rect(area), SWP_NOACTIVATE | SWP_FRAMECHANGED);
      continue;
    }
    normal.push_back(record.get());
  }
  if (tile) {
    const std::vector<LayoutRect> cells = tile_cells(area, normal.size());
    for (size_t i = 0; i < normal.size(); ++i) {
      normal[i]->normal_rect = to_rect(cells[i]);
      move_to(normal[i]->window, normal[i]->normal_rect,
              SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOZORDER);
    }
  } else {
    for (ManagedWorkspaceWindow* record : normal) {
      record->normal_rect = to_rect(fit_normal_rect(to_layout(record->normal_rect), area));
      move_to(record->window, record->normal_rect,
              SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOZORDER);
    }
  }
  if (host_ != nullptr && IsWindow(host_)) {
    RedrawWindow(host_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  }
}

void WorkspaceWindowManager::restore_window(ManagedWorkspaceWindow& record) {
  if (!IsWindow(record.window)) return;
  record.minimized = false;
  record.maximized = false;
  record.normal_rect = to_rect(fit_normal_rect(to_layout(record.normal_rect), area_rect(true)));
  ShowWindow(record.window, SW_RESTORE);
  // A minimized window was hidden: restoring it shows it again.
  ShowWindow(record.window, SW_SHOWNA);
  move_to(record.window, record.normal_rect, SWP_FRAMECHANGED | SWP_NOACTIVATE);
  relayout(false);
  activate_window(record.window);
}

void WorkspaceWindowManager::minimize_window(ManagedWorkspaceWindow& record) {
  if (!IsWindow(record.window) || record.minimized) return;
  if (active_ == record.window) active_ = nullptr;
  record.minimized = true;
  record.maximized = false;
  ShowWindow(record.window, SW_HIDE);
  layout_minimized_strip();
  relayout(false);
}

void WorkspaceWindowManager::remember_normal_rect(ManagedWorkspaceWindow& record) {
  if (!IsWindow(record.window) || record.minimized || record.maximized) return;
  RECT r{};
  GetWindowRect(record.window, &r);
  record.normal_rect = to_host_client(r);
}

RECT WorkspaceWindowManager::to_host_client(const RECT& screen) const {
  if (host_ == nullptr || !IsWindow(host_)) return screen;
  POINT a{screen.left, screen.top};
  POINT b{screen.right, screen.bottom};
  ScreenToClient(host_, &a);
  ScreenToClient(host_, &b);
  return {a.x, a.y, b.x, b.y};
}

void WorkspaceWindowManager::constrain_window_pos(ManagedWorkspaceWindow& record,
                                                  WINDOWPOS& position) {
  if (record.minimized || record.maximized) return;
  const bool no_size = (position.flags & SWP_NOSIZE) != 0;
  const bool no_move = (position.flags & SWP_NOMOVE) != 0;
  if (no_size && no_move) return;
  RECT current{};
  GetWindowRect(record.window, &current);
  WindowPosRequest request{position.x, position.y, position.cx, position.cy, no_move, no_size};
  const WindowPosRequest out =
      pelmora77::constrain_window_pos(to_layout(to_host_client(current)), request, area_rect(true));
  position.x = out.x;
  position.y = out.y;
  position.cx = out.width;
  position.cy = out.height;
  if (!out.no_move) position.flags &= ~static_cast<UINT>(SWP_NOMOVE);
}

void WorkspaceWindowManager::send_system_command(ManagedWorkspaceWindow& record, UINT command) {
  if (IsWindow(record.window)) SendMessageW(record.window, WM_SYSCOMMAND, command, 0);
}

void WorkspaceWindowManager::show_caption_menu(ManagedWorkspaceWindow& record, int x, int y) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenuW(menu, MF_STRING | (record.minimized ? MF_GRAYED : 0), kMinimizeItem, L"Свернуть");
  AppendMenuW(menu, MF_STRING | (record.maximized ? MF_GRAYED : 0), kMaximizeItem, L"Развернуть");
  AppendMenuW(menu, MF_STRING | (!record.minimized && !record.maximized ? MF_GRAYED : 0),
              kRestoreItem, L"Восстановить");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kCloseItem, L"Закрыть");
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, x, y, 0, host_, nullptr));
  DestroyMenu(menu);
  const UINT command = chosen == kRestoreItem    ? SC_RESTORE
                       : chosen == kMinimizeItem ? SC_MINIMIZE
                       : chosen == kMaximizeItem ? SC_MAXIMIZE
                       : chosen == kCloseItem    ? SC_CLOSE
                                                 : 0;
  if (command != 0) send_system_command(record, command);
}

void WorkspaceWindowManager::detach_all() {
  if (!on_owner_thread() && owner_thread_ != 0) return;
  while (!windows_.empty()) {
    std::unique_ptr<ManagedWorkspaceWindow> record = std::move(windows_.back());
    windows_.pop_back();
    HWND window = record->window;
    if (!IsWindow(window)) continue;
    if (record->subclassed) RemoveWindowSubclass(window, managed_window_proc, kWorkspaceSubclass);
    ShowWindow(window, SW_HIDE);
    const bool child = (record->saved_style & WS_CHILD) != 0;
    SetParent(window, child ? reinterpret_cast<HWND>(record->saved_owner) : nullptr);
    SetWindowLongPtrW(window, GWL_STYLE, record->saved_style);
    SetWindowLongPtrW(window, GWL_EXSTYLE, record->saved_ex_style);
    if (!child) SetWindowLongPtrW(window, GWLP_HWNDPARENT, record->saved_owner);
    const RECT& r = record->saved_rect;
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
    if (record->was_visible) ShowWindow(window, static_cast<int>(record->saved_placement.showCmd));
    if (active_ == window) active_ = nullptr;
    if (host_ != nullptr && IsWindow(host_)) relayout(false);
  }
  if (frame_ != nullptr && IsWindow(frame_)) {
    RemoveWindowSubclass(frame_, frame_proc, kWorkspaceSubclass);
  }
  HWND host = host_;
  host_ = nullptr;
  if (host != nullptr && IsWindow(host)) DestroyWindow(host);
  frame_ = nullptr;
  active_ = nullptr;
  owner_thread_ = 0;
}

void WorkspaceWindowManager::forget(HWND window) {
  if (active_ == window) active_ = nullptr;
  std::erase_if(windows_, [window](const auto& record) { return record->window == window; });
  if (host_ != nullptr && IsWindow(host_)) relayout(false);
}

void WorkspaceWindowManager::paint_host(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  for (const auto& record : windows_) {
    if (!record->minimized) continue;
    RECT tile = record->tile_rect;
    InflateRect(&tile, -1, -1);
    FillRect(dc, &tile, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &tile, EDGE_RAISED, BF_RECT);
    wchar_t text[256] = {};
    GetWindowTextW(record->window, text, 256);
    RECT text_rect = tile;
    InflateRect(&text_rect, -6, 0);
    DrawTextW(dc, text, -1, &text_rect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  SelectObject(dc, old_font);
}

void WorkspaceWindowManager::after_default(ManagedWorkspaceWindow& record, UINT message, WPARAM w,
                                           LPARAM l) {
  switch (message) {
    case WM_SYSCOMMAND: {
      // The flag stays up while the command's own restore and relayout run: their size
      // notifications are not the user's (a maximized window would otherwise take the restore
      // that places it for a change back to normal).
      const UINT command = static_cast<UINT>(w & 0xFFF0);
      if (command == SC_MINIMIZE) {
        minimize_window(record);
      } else if (command == SC_MAXIMIZE) {
        record.minimized = false;
        record.maximized = true;
        ShowWindow(record.window, SW_RESTORE);
        relayout(false);
        activate_window(record.window);
      } else if (command == SC_RESTORE) {
        restore_window(record);
      }
      record.in_system_command = false;
      return;
    }
    case WM_ACTIVATE:
      if (LOWORD(w) != WA_INACTIVE) set_active_window(record.window);
      return;
    case WM_SIZE:
      if (record.in_system_command) return;
      if (w == SIZE_MINIMIZED) {
        if (!record.minimized) {
          remember_normal_rect(record);
          minimize_window(record);
        }
        return;
      }
      if (record.minimized && IsWindowVisible(record.window)) {
        record.minimized = false;
        record.maximized = w == SIZE_MAXIMIZED;
        relayout(false);
        return;
      }
      if (w == SIZE_MAXIMIZED && !record.maximized) {
        record.maximized = true;
        record.minimized = false;
        relayout(false);
        return;
      }
      if (w == SIZE_RESTORED && record.maximized) {
        record.maximized = false;
        remember_normal_rect(record);
        return;
      }
      [[fallthrough]];
    case WM_MOVE:
      if (!record.minimized && !record.maximized && !record.in_system_command) {
        RECT r{};
        GetWindowRect(record.window, &r);
        record.normal_rect = to_host_client(r);
      }
      return;
    default:
      (void)l;
      return;
  }
}

LRESULT CALLBACK WorkspaceWindowManager::managed_window_proc(HWND window, UINT message, WPARAM w,
                                                             LPARAM l, UINT_PTR, DWORD_PTR data) {
  auto* record = reinterpret_cast<ManagedWorkspaceWindow*>(data);
  WorkspaceWindowManager* manager = manager_above(window);
  if (manager == nullptr || manager->find_managed_window(window) != record) {
    if (message == WM_NCDESTROY)
      RemoveWindowSubclass(window, managed_window_proc, kWorkspaceSubclass);
    return DefSubclassProc(window, message, w, l);
  }
  switch (message) {
    case WM_NCDESTROY: {
      const LRESULT result = DefSubclassProc(window, message, w, l);
      RemoveWindowSubclass(window, managed_window_proc, kWorkspaceSubclass);
      record->subclassed = false;
      manager->forget(window);
      return result;
    }
    case WM_SETFOCUS:
    case WM_MOUSEACTIVATE:
    case WM_CHILDACTIVATE:
      manager->set_active_window(window);
      break;
    case WM_NCRBUTTONUP:
      if (w == HTCAPTION) {
        manager->show_caption_menu(*record, static_cast<short>(LOWORD(l)),
                                   static_cast<short>(HIWORD(l)));
        return 0;
      }
      break;
    case WM_SYSCOMMAND: {
      const UINT command = static_cast<UINT>(w & 0xFFF0);
      if (command == SC_MINIMIZE || command == SC_MAXIMIZE) manager->remember_normal_rect(*record);
      if (command == SC_MINIMIZE || command == SC_MAXIMIZE || command == SC_RESTORE)
        record->in_system_command = true;
      break;
    }
    case WM_WINDOWPOSCHANGING:
      manager->constrain_window_pos(*record, *reinterpret_cast<WINDOWPOS*>(l));
      break;
    default:
      break;
  }
  const LRESULT result = DefSubclassProc(window, message, w, l);
  if (IsWindow(window) && manager->find_managed_window(window) == record) {
    manager->after_default(*record, message, w, l);
  }
  return result;
}

LRESULT CALLBACK WorkspaceWindowManager::frame_proc(HWND window, UINT message, WPARAM w, LPARAM l,
                                                    UINT_PTR, DWORD_PTR data) {
  auto* manager = reinterpret_cast<WorkspaceWindowManager*>(data);
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, frame_proc, kWorkspaceSubclass);
    return DefSubclassProc(window, message, w, l);
  }
  if (message == WM_ACTIVATE && manager != nullptr) {
    manager->frame_active_ = LOWORD(w) != WA_INACTIVE;
    HWND active = manager->active_;
    if (active != nullptr && IsWindow(active)) {
      if (manager->frame_active_) {
        RemovePropW(active, kInactiveProperty);
      } else {
        SetPropW(active, kInactiveProperty, reinterpret_cast<HANDLE>(1));
      }
      SendMessageW(active, kWorkspaceCaptionStateMessage, manager->frame_active_ ? 1 : 0, 0);
    }
  }
  return DefSubclassProc(window, message, w, l);
}

LRESULT CALLBACK WorkspaceWindowManager::host_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  WorkspaceWindowManager* manager = manager_of_host(window);
  if (manager == nullptr) return DefWindowProcW(window, message, w, l);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window, &paint);
      manager->paint_host(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const POINT point{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      for (auto& record : manager->windows_) {
        if (record->minimized && PtInRect(&record->tile_rect, point)) {
          manager->restore_window(*record);
          return 0;
        }
      }
      break;
    }
    case WM_SIZE:
      manager->relayout(false);
      return 0;
    case WM_NCDESTROY:
      if (manager->host_ == window) manager->host_ = nullptr;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

void arrange_runtime_windows(State& state, bool tile) {
  WorkspaceWindowManager* workspace = state.workspace.get();
  if (state.use_main_window) {
    if (workspace != nullptr && workspace->host() != nullptr && IsWindow(workspace->host()) &&
        GetWindowThreadProcessId(workspace->host(), nullptr) == GetCurrentThreadId()) {
      workspace->relayout(tile);
    }
    return;
  }
  const std::vector<HWND> windows = list_open_runtime_windows(state);
  if (windows.empty()) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  HMONITOR handle =
      MonitorFromWindow(static_cast<HWND>(state.shell_window), MONITOR_DEFAULTTONEAREST);
  if (!GetMonitorInfoW(handle, &monitor)) return;
  const std::vector<LayoutRect> placed =
      arrange_top_level_windows(to_layout(monitor.rcWork), windows.size(), tile);
  for (size_t i = 0; i < windows.size(); ++i) {
    ShowWindow(windows[i], SW_RESTORE);
    SetWindowPos(windows[i], nullptr, placed[i].left, placed[i].top, placed[i].width(),
                 placed[i].height(), SWP_NOACTIVATE | SWP_NOZORDER);
  }
  HWND active = static_cast<HWND>(state.active_runtime_window);
  if (active != nullptr && IsWindow(active)) SetForegroundWindow(active);
}

HWND message_panel_of(HWND window) {
  HWND parent = window != nullptr ? GetParent(window) : nullptr;
  if (parent == nullptr) return nullptr;
  return presentation::window_class_name(parent) == kMessagePanelClassName ? parent : nullptr;
}

void layout_runtime_shell(State& state) {
  HWND shell = static_cast<HWND>(state.shell_window);
  if (shell == nullptr || !IsWindow(shell)) return;
  RECT client{};
  GetClientRect(shell, &client);
  ShellLayoutInput input;
  input.client_width = client.right;
  input.client_height = client.bottom;
  HWND toolbar = static_cast<HWND>(state.shell_toolbar);
  if (toolbar != nullptr && IsWindow(toolbar)) {
    SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
    RECT r{};
    GetWindowRect(toolbar, &r);
    input.toolbar_height = r.bottom - r.top;
  }
  HWND status = static_cast<HWND>(state.shell_status);
  if (status != nullptr && IsWindow(status)) {
    SendMessageW(status, WM_SIZE, SIZE_RESTORED, 0);
    RECT r{};
    GetWindowRect(status, &r);
    input.status_height = r.bottom - r.top;
  }
  HWND edit = static_cast<HWND>(state.shell_message_edit);
  HWND panel = message_panel_of(edit);
  HWND message_window = panel != nullptr ? panel : edit;
  input.message_in_panel = panel != nullptr;
  input.message_visible = message_window != nullptr && IsWindowVisible(message_window);
  input.panel_preferred_height = message_panel_preferred_height(panel);
  HWND tabs = static_cast<HWND>(state.shell_tabs);
  input.tab_row_height = tab_row_height(tabs != nullptr ? tabs : shell);
  HWND button = static_cast<HWND>(state.shell_close_all);
  {
    HWND measured = button != nullptr ? button : shell;
    HFONT base = presentation::window_font(measured);
    if (base == nullptr) base = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTW font{};
    input.close_button_width = 1;
    if (GetObjectW(base, sizeof(font), &font) != 0) {
      font.lfWeight = FW_HEAVY;
      font.lfHeight = std::max(1, tab_row_height(measured) - 4 * dpi_of(measured) / 96);
      HFONT heavy = CreateFontIndirectW(&font);
      HDC dc = GetDC(measured);
      if (heavy != nullptr && dc != nullptr) {
        HGDIOBJ old = SelectObject(dc, heavy);
        SIZE size{};
        if (GetTextExtentPoint32W(dc, L"\u00D7", 1, &size)) input.close_button_width = size.cx + 2;
        SelectObject(dc, old);
      }
      if (dc != nullptr) ReleaseDC(measured, dc);
      if (heavy != nullptr) DeleteObject(heavy);
    }
  }
  const ShellLayout layout = compute_shell_layout(input);
  auto place = [](HWND window, const LayoutRect& r) {
    if (window != nullptr && IsWindow(window))
      MoveWindow(window, r.left, r.top, r.width(), r.height(), TRUE);
  };
  if (message_window != nullptr && IsWindow(message_window)) place(message_window, layout.message);
  place(tabs, layout.tabs);
  place(button, layout.close_button);
  place(static_cast<HWND>(state.shell_content), layout.content);
}

}  // namespace pelmora77
