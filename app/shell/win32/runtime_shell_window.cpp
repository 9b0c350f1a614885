// The runtime shell window: creation, children, private messages, timers, commands, the window
// tabs and the close path.
#include "app/shell/win32/runtime_shell_window.h"

#include <commctrl.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "app/launcher/state/launcher_internal.h"
#include "app/launcher/state/operating_mode.h"
#include "app/launcher/state/startup_timing.h"
#include "app/launcher/state/user_registry.h"
#include "app/launcher/state/win32/session_hooks.h"
#include "app/launcher/window/win32/control_colours.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/presentation/command_glyphs.h"
#include "app/presentation/win32/command_image_list.h"
#include "app/presentation/win32/context_toolbar.h"
#include "app/presentation/win32/modal_scope.h"
#include "app/presentation/win32/native_controls.h"
#include "app/presentation/win32/shell_toolbar.h"
#include "app/presentation/win32/window_factory.h"
#include "app/shell/command_dispatch_plan.h"
#include "app/shell/menu_plan.h"
#include "app/shell/runtime_windows.h"
#include "app/shell/win32/command_dispatch.h"
#include "app/shell/win32/command_targets.h"
#include "app/shell/win32/external_message_log.h"
#include "app/shell/win32/message_panel.h"
#include "app/shell/win32/operation_notice_reports.h"
#include "app/shell/win32/runtime_language_services.h"
#include "app/shell/win32/runtime_window_registry.h"
#include "app/shell/win32/session_shutdown.h"
#include "app/shell/win32/settings_commands.h"
#include "app/shell/win32/shell_menus.h"
#include "app/shell/win32/workspace_window_manager.h"
#include "app/startup/configuration_source.h"
#include "app/startup/session_lifecycle.h"
#include "app/startup/stages/shell_business_session.h"
#include "app/startup/win32/startup_failure_report.h"
#include "forms/module/win32/win32_shell_window_port.h"

namespace pelmora77 {
namespace {

constexpr UINT_PTR kDeliveryTimer = 0x48545450;  // "HTTP"
constexpr UINT_PTR kAiStartTimer = 2138;
constexpr UINT_PTR kListOpeningTimer = 2139;
constexpr UINT_PTR kStoppedTimer = 2137;
constexpr UINT_PTR kCloseLastWindowTimer = 119;
constexpr UINT kNoEffectMessage = WM_APP + 0x82;
constexpr UINT kFirstExitRequest = WM_APP + 0x2B;
constexpr UINT kLastExitRequest = WM_APP + 0x41;
constexpr UINT kListStorageRequest = WM_APP + 0x2D;
constexpr UINT kDataSessionExitRequest = WM_APP + 0x34;
constexpr UINT kDeferredPhaseExitRequest = WM_APP + 0x3C;
constexpr int kAiStartRetryMs = 250;
constexpr wchar_t kPlacementId[] = L"runtime.dovoruzudi-shell";

// The UI thread's record: the suppression flag, queued texts and deferred window messages.
struct UiThreadRecord {
  bool startup_suppression = false;
  std::deque<std::u16string> pending_texts;
  std::vector<MSG> deferred_messages;
};
thread_local UiThreadRecord ui_record;

bool shell_class_registered = false;

// A rectangle of the size, no larger than the primary work area, centred in it.
RECT centred_on_work_area(int width, int height) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  RECT work{0, 0, width, height};
  if (GetMonitorInfoW(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), &monitor))
    work = monitor.rcWork;
  const LONG w = std::min<LONG>(width, work.right - work.left);
  const LONG h = std::min<LONG>(height, work.bottom - work.top);
  const LONG left = work.left + (work.right - work.left - w) / 2;
  const LONG top = work.top + (work.bottom - work.top - h) / 2;
  return {left, top, left + w, top + h};
}

std::wstring shell_wide(const std::u16string& text) { return {text.begin(), text.end()}; }

State* state_of(HWND window) {
  return reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

bool shell_child_alive(void* window) {
  return window != nullptr && IsWindow(static_cast<HWND>(window));
}

bool register_shell_class() {
  if (shell_class_registered) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = runtime_shell_window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(101));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = presentation::interface_style_background_brush();
  wc.lpszClassName = kRuntimeShellClass;
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  shell_class_registered = true;
  return true;
}

std::u16string status_text(const State& state) {
  if (state.model) {
    for (const application::ModelDiagnostic& diagnostic : state.model->diagnostics) {
      if (diagnostic.code == u"src-register-unsupported") {
        return u"Регистры не поддерживаются и не обрабатываются. Остальные объекты базы открыты.";
      }
    }
  }
  if (state.layout_source == kSrcUserLayout) {
    std::u16string base = state.current_base_path;
    while (!base.empty() && (base.back() == u'\\' || base.back() == u'/')) base.pop_back();
    return u"Интерфейс пользователя загружен из " + base + u"\\Src";
  }
  return u"Интерфейс пользователя загружен из 1Zu7.MD";
}

HWND child(HWND parent, const wchar_t* class_name, const wchar_t* text, DWORD style, int id,
           int width, int height) {
  return CreateWindowExW(0, class_name, text, style, 0, 0, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

int on_create(State& state, HWND window) {
  state.shell_window = window;
  if (!ui_record.pending_texts.empty()) SetTimer(window, kDeliveryTimer, 50, nullptr);
  HMENU bar = build_menu_bar(state);
  if (bar != nullptr) SetMenu(window, bar);
  presentation::build_shell_toolbar(state, window);
  if (state.use_main_window) {
    state.workspace = std::make_shared<WorkspaceWindowManager>();
    if (!state.workspace->create_host(window)) {
      state.workspace.reset();
      return -1;
    }
    state.shell_content = state.workspace->host();
  } else {
    state.ai_start_pending = true;
  }
  HFONT font = presentation::ui_font_for_window(window);
  HWND tabs =
      child(window, WC_TABCONTROLW, L"",
            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_OWNERDRAWFIXED, kShellTabsId, 1, 1);
  state.shell_tabs = tabs;
  if (tabs != nullptr) SendMessageW(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HWND close_all =
      child(window, L"BUTTON", L"\u00D7", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_OWNERDRAW,
            kShellCloseAllId, 1, 1);
  state.shell_close_all = close_all;
  if (close_all != nullptr)
    SendMessageW(close_all, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  register_message_panel_class();
  HWND panel =
      child(window, kMessagePanelClassName, L"Сообщения 1Zu7", WS_CHILD | WS_CLIPSIBLINGS, 0, 1, 1);
  HWND edit = panel != nullptr ? GetDlgItem(panel, kShellMessageEditId) : nullptr;
  state.shell_message_edit = edit;
  if (edit != nullptr) {
    SendMessageW(edit, EM_LIMITTEXT, 0x100000, 0);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 TRUE);
  }
  const std::wstring status = shell_wide(status_text(state));
  HWND status_bar =
      child(window, STATUSCLASSNAMEW, status.c_str(), WS_CHILD | WS_VISIBLE, kShellStatusId, 0, 0);
  state.shell_status = status_bar;
  if (status_bar != nullptr) {
    // A themed status bar paints its own background: the theme is taken off so that the
    // shell's colour shows (uxtheme is resolved at run time, as the DPI functions are).
    using SetThemeFunction = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    if (HMODULE theme = LoadLibraryW(L"uxtheme.dll")) {
      if (auto set_theme = reinterpret_cast<SetThemeFunction>(
              reinterpret_cast<void*>(GetProcAddress(theme, "SetWindowTheme"))))
        set_theme(status_bar, L"", L"");
    }
    SendMessageW(status_bar, SB_SETBKCOLOR, 0, RGB(231, 248, 241));
  }
  layout_runtime_shell(state);
  // A session started at entry sends its messages to the panel from now on.
  if (!state.global_module_pending) connect_session_message_output(state);
  PostMessageW(window, kToolbarWarmupMessage, 0, 0);
  return 0;
}

void warm_up_toolbar_images(State& state, HWND window) {
  StartupTimingScope timing(&state, "startup-toolbar-warmup-profile");
  const int style = presentation::current_interface_style();
  const auto dpi = static_cast<int32_t>(presentation::window_dpi(window));
  const presentation::ToolbarMetrics metrics =
      presentation::toolbar_button_metrics(style, state.toolbar_labels, dpi);
  presentation::toolbar_image_set(style, dpi, metrics.image_size, 0);
  presentation::toolbar_image_set(style, dpi, metrics.image_size, 1);
}

void start_business_session_in_shell(State& state, HWND window) {
  if (!state.global_module_pending || state.closing) return;
  StartupTimingScope timing(&state, "startup-global-ui-profile");
  state.business_session_start_tick = GetTickCount64();
  // Module code's "Окна" reaches the shell window and its status bar through this port.
  if (state.shell_window_port == nullptr) {
    state.shell_window_port = forms::make_win32_shell_window_port(window, state.shell_status);
  }
  if (!state.make_shell_language_services) {
    state.make_shell_language_services = [&state,
                                          window](module::RuntimeLanguageServices& services) {
      make_runtime_language_services(services, &state, window,
                                     [&state] { return static_cast<HWND>(state.shell_status); });
    };
  }
  std::u16string error;
  const ShellSessionStart outcome = start_shell_business_session(state, &error);
  if (outcome == ShellSessionStart::failed) {
    state.global_module_pending = false;
    state.start_failed = state.api_driven_start;
    ui_record.deferred_messages.clear();
    report_startup_failure(state,
                           StartupFailureRow{u"Pelmora: инициализация бизнес-сеанса",
                                             "startup-global-module-initialization-failed",
                                             u"Startup/LanguageSession", 1627},
                           error);
    if (state.api_driven_start) {
      ShowWindow(window, SW_HIDE);
    } else {
      PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return;
  }
  state.business_session_end_tick = GetTickCount64();
  state.global_module_pending = false;
  connect_session_message_output(state);
  EnableWindow(window, TRUE);
  // What the start-up left undone is told once the session runs.
  show_operation_notices(state);
}

void acknowledge_data_session(State& state) {
  const auto& task = state.background_data_session;
  if (task == nullptr || state.background_data_session_acknowledged) return;
  const int32_t status = task->completion.load();
  if (status != kBackgroundNotStarted && status != kBackgroundRunning) {
    state.background_data_session_acknowledged = true;
  }
}

// With start-up timing on, the data-session probes wait until the session left the running
// state.
bool data_session_still_running(State& state) {
  return startup_timing_enabled(state) && state.background_data_session != nullptr &&
         state.background_data_session->completion.load() == kBackgroundRunning;
}

void on_exit_request(State& state, HWND window, UINT message) {
  if (message == kDataSessionExitRequest || message == kDeferredPhaseExitRequest) {
    if (data_session_still_running(state)) {
      SetTimer(window, message, 25, nullptr);
      return;
    }
    acknowledge_data_session(state);
    if (message == kDeferredPhaseExitRequest && state.detailed_model_pending) {
      std::u16string ignored;
      demand_detailed_model(state, &ignored);
    }
  }
  // Preparing the list storage comes with the list forms; until then nothing is pending.
  state.exit_code = exit_code_of_request(message);
  PostMessageW(window, WM_CLOSE, 0, 0);
}

void deliver_queued(HWND window) {
  if (ui_record.startup_suppression) return;
  KillTimer(window, kDeliveryTimer);
  std::deque<std::u16string> texts;
  texts.swap(ui_record.pending_texts);
  State* state = state_of(window);
  if (state != nullptr) {
    for (const std::u16string& text : texts) append_shell_message(*state, text);
  }
  std::vector<MSG> messages;
  messages.swap(ui_record.deferred_messages);
  for (const MSG& deferred : messages) {
    PostMessageW(deferred.hwnd, deferred.message, deferred.wParam, deferred.lParam);
  }
}

bool defer_command(HWND window, WPARAM w, LPARAM l) {
  if (presentation::modal_scope_depth() == 0 || !ui_record.startup_suppression) return false;
  switch (LOWORD(w)) {
    case kCloseBaseCommand:
    case kCascadeCommand:
    case kTileCommand:
    case kCloseActiveWindowCommand:
    case kAboutCommand:
    case kRussianCommand:
    case kEnglishCommand:
      return false;
    default:
      break;
  }
  const bool queued =
      std::any_of(ui_record.deferred_messages.begin(), ui_record.deferred_messages.end(),
                  [&](const MSG& m) { return m.hwnd == window && m.wParam == w && m.lParam == l; });
  if (!queued) {
    MSG message{};
    message.hwnd = window;
    message.message = WM_COMMAND;
    message.wParam = w;
    message.lParam = l;
    ui_record.deferred_messages.push_back(message);
  }
  SetTimer(window, kDeliveryTimer, 50, nullptr);
  return true;
}

void close_all_runtime_windows(State& state) {
  for (HWND runtime : list_open_runtime_windows(state)) {
    if (IsWindow(runtime)) SendMessageW(runtime, WM_CLOSE, 0, 0);
  }
  prune_closed_runtime_windows(state);
}

void rebuild_menu_bar(State& state, HWND window) {
  HMENU previous = GetMenu(window);
  HMENU bar = build_menu_bar(state);
  SetMenu(window, bar);
  DrawMenuBar(window);
  if (previous != nullptr) DestroyMenu(previous);
}

void show_about(State* state, HWND window) {
  const std::u16string source =
      state != nullptr
          ? configuration_source_name(state->configuration_authority, state->force_md_authority)
          : u"не определён";
  presentation::show_message_box(
      window, L"Собственный runtime 1Zu7\nИсточник интерфейса: " + shell_wide(source) + L".",
      L"О программе", MB_OK | MB_ICONINFORMATION);
}

bool on_command(State* state, HWND window, WPARAM w, LPARAM l) {
  const int id = LOWORD(w);
  if (id == kCloseBaseCommand) {
    SendMessageW(window, WM_CLOSE, 0, 0);
    return true;
  }
  if (state == nullptr) return false;
  if (id == kOpenFileCommand) {
    open_external_file_dialog(*state, window);
    return true;
  }
  if (id == kShellCloseAllId && HIWORD(w) == 0 && l != 0) {
    close_all_runtime_windows(*state);
    return true;
  }
  if (dispatch_interface_command(*state, window, id)) return true;
  switch (id) {
    case kDiagnosticContourCommand:
      state->diagnostic_contour = !state->diagnostic_contour;
      rebuild_menu_bar(*state, window);
      return true;
    case kCascadeCommand:
    case kTileCommand:
      arrange_runtime_windows(*state, id == kTileCommand);
      return true;
    case kCloseActiveWindowCommand: {
      HWND active = static_cast<HWND>(state->active_runtime_window);
      if (active != nullptr && IsWindow(active)) SendMessageW(active, WM_CLOSE, 0, 0);
      prune_closed_runtime_windows(*state);
      return true;
    }
    case kAboutCommand:
      show_about(state, window);
      return true;
    default:
      break;
  }
  return run_shell_settings_command(*state, window, id);
}

void on_tab_notify(State& state, const NMHDR& header) {
  HWND tabs = header.hwndFrom;
  if (header.code == NM_CLICK) {
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(tabs, &point);
    TCHITTESTINFO hit{};
    hit.pt = point;
    const auto index =
        static_cast<int>(SendMessageW(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (index < 0) return;
    RECT item_rect{};
    SendMessageW(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item_rect));
    const int zone = MulDiv(20, static_cast<int>(presentation::window_dpi(tabs)), 96);
    if (point.x < item_rect.right - zone) return;
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    SendMessageW(tabs, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));
    HWND target = reinterpret_cast<HWND>(item.lParam);
    if (target != nullptr && IsWindow(target)) SendMessageW(target, WM_CLOSE, 0, 0);
    prune_closed_runtime_windows(state);
    return;
  }
  if (header.code == TCN_SELCHANGE) {
    const auto index = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
    if (index < 0) return;
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    SendMessageW(tabs, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));
    HWND target = reinterpret_cast<HWND>(item.lParam);
    if (target == nullptr || !IsWindow(target)) return;
    ShowWindow(target, SW_SHOWNOACTIVATE);
    activate_window(state, target);
  }
}

// The owner-drawn window tabs and close-all button.
void draw_item(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  SetBkMode(dc, TRANSPARENT);
  if (item.CtlID == kShellTabsId) {
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_WINDOW : COLOR_BTNFACE));
    wchar_t text[256] = {};
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = text;
    tab.cchTextMax = 256;
    SendMessageW(item.hwndItem, TCM_GETITEMW, item.itemID, reinterpret_cast<LPARAM>(&tab));
    const int zone = MulDiv(20, static_cast<int>(presentation::window_dpi(item.hwndItem)), 96);
    RECT text_rect{r.left + 6, r.top, r.right - zone, r.bottom};
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(dc, text, -1, &text_rect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    RECT close_rect{r.right - zone, r.top, r.right, r.bottom};
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, L"\u00D7", 1, &close_rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    return;
  }
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  SetTextColor(dc,
               GetSysColor((item.itemState & ODS_SELECTED) != 0 ? COLOR_HIGHLIGHT : COLOR_BTNTEXT));
  DrawTextW(dc, L"\u00D7", 1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void on_dpi_changed(State& state, HWND window, LPARAM l) {
  const RECT* suggested = reinterpret_cast<const RECT*>(l);
  SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
               suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  HFONT font = presentation::ui_font_for_window(window);
  for (void* handle : {state.shell_toolbar, state.shell_tabs, state.shell_close_all,
                       state.shell_status, state.shell_message_edit}) {
    if (shell_child_alive(handle))
      SendMessageW(static_cast<HWND>(handle), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  layout_runtime_shell(state);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
}

void on_timer(State& state, HWND window, UINT_PTR id) {
  switch (id) {
    case kListOpeningTimer:
      // Pending list openings come with the list forms: nothing is ever pending here.
      KillTimer(window, id);
      return;
    case kAiStartTimer:
      KillTimer(window, id);
      if (!state.ai_start_pending || state.closing || state.use_main_window) return;
      {
        LASTINPUTINFO input{};
        input.cbSize = sizeof(input);
        GUITHREADINFO thread{};
        thread.cbSize = sizeof(thread);
        const bool menu_open =
            presentation::open_popup_menus().load() != 0 ||
            (GetGUIThreadInfo(GetCurrentThreadId(), &thread) && thread.hwndMenuOwner != nullptr);
        if ((GetLastInputInfo(&input) && GetTickCount() - input.dwTime < 750) || menu_open) {
          SetTimer(window, kAiStartTimer, kAiStartRetryMs, nullptr);
          return;
        }
      }
      // The AI workspace is not built: the content stays empty, as after a failed start, and the
      // user is told once.
      state.ai_start_pending = false;
      state.ai_start_failed = true;
      state.shell_content = nullptr;
      report_operation_notice(state, u"Рабочее место AI", kNotWorkingYet);
      return;
    case kStoppedTimer:
      KillTimer(window, id);
      return;
    case kCloseLastWindowTimer: {
      KillTimer(window, id);
      const std::vector<HWND> windows = list_open_runtime_windows(state);
      if (!windows.empty() && IsWindow(windows.back()))
        SendMessageW(windows.back(), WM_CLOSE, 0, 0);
      return;
    }
    case kListStorageRequest:
    case kDataSessionExitRequest:
    case kDeferredPhaseExitRequest:
      KillTimer(window, id);
      PostMessageW(window, static_cast<UINT>(id), 0, 0);
      return;
    default:
      return;
  }
}

void on_destroy(State& state, HWND window) {
  KillTimer(window, kDeliveryTimer);
  ui_record.pending_texts.clear();
  ui_record.deferred_messages.clear();
  KillTimer(window, kListOpeningTimer);
  KillTimer(window, kAiStartTimer);
  state.ai_start_pending = false;
  state.ai_start_running = false;
  run_deferred_releases(state);
  save_window_placement(window, kPlacementId);
  for (HWND runtime : list_open_runtime_windows(state)) {
    if (IsWindow(runtime)) DestroyWindow(runtime);
  }
  if (state.workspace != nullptr) state.workspace->detach_all();
  state.workspace.reset();
  state.shell_window = nullptr;
  state.shell_content = nullptr;
  state.shell_toolbar = nullptr;
  state.shell_tabs = nullptr;
  state.shell_close_all = nullptr;
  state.shell_status = nullptr;
  state.shell_message_edit = nullptr;
  state.make_shell_language_services = nullptr;
  state.runtime_windows.clear();
  state.active_runtime_window = nullptr;
  state.session_ending = false;
  state.interface_bindings.clear();
  state.interface_binding_index.clear();
  HWND launcher = static_cast<HWND>(state.launcher_window);
  if (state.external_session_authorized && state.keep_authorization && state.collapse_to_tray &&
      state.tray_icon_shown && !state.exit_requested) {
    if (launcher != nullptr) ShowWindow(launcher, SW_HIDE);
    return;
  }
  end_session(state);
  state.closing = false;
  // The launcher's own WM_DESTROY ends the process with the state's exit code.
  if (launcher != nullptr && IsWindow(launcher)) DestroyWindow(launcher);
}

}  // namespace

int32_t exit_code_of_request(UINT message) {
  switch (message) {
    case WM_APP + 0x2B:
      return 4;
    case WM_APP + 0x2C:
      return 5;
    case WM_APP + 0x2D:
      return 6;
    case WM_APP + 0x2E:
      return 7;
    case WM_APP + 0x2F:
      return 8;
    case WM_APP + 0x30:
      return 9;
    case WM_APP + 0x31:
      return 10;
    case WM_APP + 0x33:
      return 11;
    case WM_APP + 0x34:
      return 12;
    case WM_APP + 0x35:
      return 13;
    case WM_APP + 0x36:
      return 14;
    case WM_APP + 0x37:
      return 20;
    case WM_APP + 0x38:
      return 16;
    case WM_APP + 0x39:
      return 17;
    case WM_APP + 0x3A:
      return 18;
    case WM_APP + 0x3C:
      return 19;
    case WM_APP + 0x3F:
      return 22;
    case WM_APP + 0x40:
      return 20;
    case WM_APP + 0x41:
      return 20;
    default:
      return 0;
  }
}

void set_startup_suppression(bool on) { ui_record.startup_suppression = on; }
bool startup_suppression() { return ui_record.startup_suppression; }
void queue_pending_message_text(const std::u16string& text) {
  ui_record.pending_texts.push_back(text);
}

bool create_runtime_shell(State& state) {
  state.use_main_window = state.saved_use_main_window || read_operating_mode(user_registry()) == 0;
  if (!register_shell_class()) return false;
  RECT rect{};
  bool maximized = false;
  if (!restore_window_placement(kPlacementId, rect, maximized)) {
    int dpi = 96;
    if (HDC screen = GetDC(nullptr)) {
      dpi = GetDeviceCaps(screen, LOGPIXELSX);
      ReleaseDC(nullptr, screen);
    }
    if (dpi < 1) dpi = 96;
    const int width = MulDiv(700, dpi, 96);
    const int height = MulDiv(520, dpi, 96);
    rect = centred_on_work_area(width, height);
    maximized = false;
  }
  const std::wstring caption =
      state.window_title.empty() ? kRuntimeShellCaption : shell_wide(state.window_title);
  HWND window = presentation::create_window(
      presentation::kMainWindow, L"dovoruzudi-runtime-shell", WS_EX_APPWINDOW, kRuntimeShellClass,
      caption.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, rect.left, rect.top,
      rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleW(nullptr),
      &state);
  if (window == nullptr) {
    state.shell_window = nullptr;
    return false;
  }
  state.shell_window = window;
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101));
  if (icon != nullptr) {
    if (SendMessageW(window, WM_GETICON, ICON_SMALL, 0) == 0 &&
        GetClassLongPtrW(window, GCLP_HICONSM) == 0) {
      SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    if (SendMessageW(window, WM_GETICON, ICON_BIG, 0) == 0 &&
        GetClassLongPtrW(window, GCLP_HICON) == 0) {
      SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    }
  }
  ShowWindow(window, maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
  UpdateWindow(window);
  if (state.global_module_pending) EnableWindow(window, FALSE);
  if (!state.use_main_window && state.ai_start_pending)
    SetTimer(window, kAiStartTimer, 750, nullptr);
  return true;
}

LRESULT CALLBACK runtime_shell_window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_CLOSE && presentation::defer_close_during_modal_scope(window, message, false))
    return 0;
  if (message == WM_TIMER && w == kDeliveryTimer) {
    deliver_queued(window);
    return 0;
  }
  if (message == WM_COMMAND && defer_command(window, w, l)) return 0;
  if (message == WM_SETCURSOR && refresh_owner_wait_cursor(window)) return TRUE;
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    const auto [result, handled] = paint_control_background(message, w, l);
    if (handled) return result;
  }
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  State* state = state_of(window);
  if (message == WM_COMMAND && state == nullptr && LOWORD(w) == kCloseBaseCommand) {
    SendMessageW(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (state == nullptr) return DefWindowProcW(window, message, w, l);
  if (message == kShowOperationNoticesMessage) {
    show_operation_notices(*state);
    return 0;
  }
  if (message == WM_PAINT && !state->first_paint_seen) {
    state->first_paint_seen = true;
    return DefWindowProcW(window, message, w, l);
  }
  if (message == WM_DRAWITEM && (w == kShellTabsId || w == kShellCloseAllId)) {
    draw_item(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
    return TRUE;
  }
  if (message >= kFirstExitRequest && message <= kLastExitRequest &&
      exit_code_of_request(message) != 0) {
    on_exit_request(*state, window, message);
    return 0;
  }
  switch (message) {
    case kNoEffectMessage:
      return 0;
    case kRunDeferredReleasesMessage:
      run_deferred_releases(*state);
      return 0;
    case kToolbarWarmupMessage:
      warm_up_toolbar_images(*state, window);
      return 0;
    case kStartBusinessSessionMessage:
      start_business_session_in_shell(*state, window);
      return 0;
    case WM_TIMER:
      on_timer(*state, window, w);
      return 0;
    case WM_CREATE: {
      const int result = on_create(*state, window);
      if (result != 0) state->shell_window = nullptr;
      return result;
    }
    case WM_COMMAND:
      if (on_command(state, window, w, l)) return 0;
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(l);
      if (header != nullptr && header->idFrom == kShellTabsId) {
        on_tab_notify(*state, *header);
        return 0;
      }
      break;
    }
    case WM_SIZE:
      layout_runtime_shell(*state);
      return 0;
    case WM_DPICHANGED:
      on_dpi_changed(*state, window, l);
      return 0;
    case WM_CLOSE:
      if (!begin_session_shutdown(*state)) return 0;
      presentation::end_modal_scope(window, !state->session_ending);
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      on_destroy(*state, window);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace pelmora77
