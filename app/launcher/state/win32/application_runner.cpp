#include "app/launcher/state/win32/application_runner.h"

#include <windows.h>
#include <commctrl.h>

#include "app/launcher/bases/base_list.h"
#include "app/launcher/power/win32/crash_record_filter.h"
#include "app/launcher/power/win32/power_exit_observer.h"
#include "app/launcher/state/user_registry.h"
#include "app/launcher/window/win32/keyboard_routing.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/presentation/win32/modal_scope.h"
#include "app/presentation/win32/window_factory.h"

namespace pelmora77 {
namespace {

std::wstring wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

void enable_dpi_awareness() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  using SetAwareFn = BOOL(WINAPI*)();
  const auto set_context = reinterpret_cast<SetContextFn>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  if (set_context != nullptr && set_context(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))))
    return;
  const auto set_aware = reinterpret_cast<SetAwareFn>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
  if (set_aware != nullptr) set_aware();
}

bool register_launcher_class() {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = launcher_window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hIcon = LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(101));
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = presentation::interface_style_background_brush();
  window_class.lpszClassName = kLauncherClass;
  return RegisterClassW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

struct FolderIdentity {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
};

bool folder_identity(const std::u16string& path, FolderIdentity& identity) {
  HANDLE handle =
      CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(handle, &info) != FALSE;
  CloseHandle(handle);
  if (!ok) return false;
  identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

// The same directory on disk, whatever its spelling.
bool same_folder(const std::u16string& a, const std::u16string& b) {
  FolderIdentity x, y;
  if (!folder_identity(a, x) || !folder_identity(b, y)) return false;
  return x.volume == y.volume && x.high == y.high && x.low == y.low;
}

RECT initial_window_rect(bool external_report_mode, bool& maximized) {
  const SIZE size = launcher_initial_window_size(nullptr, external_report_mode);
  RECT saved{};
  if (restore_window_placement(L"launcher.database-selection", saved, maximized)) {
    if (!maximized) {
      saved.right = saved.left + std::max<LONG>(saved.right - saved.left, size.cx);
      saved.bottom = saved.top + std::max<LONG>(saved.bottom - saved.top, size.cy);
    }
    return saved;
  }
  maximized = false;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const LONG width = std::min<LONG>(size.cx, work.right - work.left);
  const LONG height = std::min<LONG>(size.cy, work.bottom - work.top);
  const LONG left = work.left + (work.right - work.left - width) / 2;
  const LONG top = work.top + (work.bottom - work.top - height) / 2;
  return {left, top, left + width, top + height};
}

// Selects (adding when missing) the base named on the command line; false when it is none.
bool select_command_line_base(State& state, const std::u16string& database) {
  const std::u16string path = normalized_base_path(database);
  if (path.empty() || !is_information_base_folder(path)) return false;
  size_t index = state.bases.size();
  for (size_t i = 0; i < state.bases.size(); ++i) {
    if (same_folder(state.bases[i].path, path)) {
      index = i;
      break;
    }
  }
  HWND list = control(state, kBaseListId);
  if (index == state.bases.size()) {
    state.bases.push_back({path, base_folder_name(path)});
    const std::wstring title = wide(state.bases.back().title);
    const LRESULT row =
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.c_str()));
    if (row >= 0)
      SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(index));
  }
  // Rows follow the entries' order, so the entry index is its row.
  SendMessageW(list, LB_SETCURSEL, index, 0);
  update_launcher_hint(state);
  return true;
}

}  // namespace

int run_application(LaunchOptions options) {
  SetUnhandledExceptionFilter(write_crash_record);
  enable_dpi_awareness();
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), 0x4105};
  InitCommonControlsEx(&controls);
  if (!register_launcher_class()) return kRefusedCommandLineExitCode;

  State state(user_registry());
  apply_launch_options(state, options, process_environment());
  state.session_identity = make_session_identity(GetTickCount64(), GetCurrentProcessId());
  state.process_start_tick = GetTickCount64();
  if (state.legacy_platform_folder.empty())
    state.legacy_platform_folder = locate_legacy_platform_folder(u"", state.program_folder);

  bool maximized = false;
  const RECT rect = initial_window_rect(state.external_report_mode, maximized);
  HWND window = presentation::create_window(
      presentation::kMainWindow, L"dovoruzudi-launcher", 0, kLauncherClass,
      L"Pelmora: собственный runtime", kLauncherStyle, rect.left, rect.top, rect.right - rect.left,
      rect.bottom - rect.top, nullptr, nullptr, nullptr, &state);
  if (window == nullptr) return kRefusedCommandLineExitCode;
  if (start_power_exit_observer(window) != 0)
    presentation::show_message_box(window, kPowerExitUnavailableText, L"Pelmora", MB_ICONWARNING);
  if (state.external_report_mode)
    SetWindowTextW(window, L"Pelmora: база для внешнего отчёта или обработки");

  if (options.database.empty()) {
    ShowWindow(window, maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    UpdateWindow(window);
    PostMessageW(window, kShowBaseListMessage, 0, 0);
  } else if (select_command_line_base(state, options.database)) {
    // The window stays hidden: the entry shows it when the base cannot be entered.
    PostMessageW(window, kEnterSelectedBaseMessage, 0, 0);
  } else {
    presentation::end_modal_scope(window, !state.closing);
    DestroyWindow(window);
    // The quit that the launcher posted on its way out belongs to no loop.
    MSG quit{};
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    return kNoInformationBaseExitCode;
  }
  return presentation::run_message_loop(window, true, route_card_keyboard, &state);
}

}  // namespace pelmora77
