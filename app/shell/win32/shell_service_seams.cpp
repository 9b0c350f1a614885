// A plain message panel: its edit control fills it and texts are appended line by line.
#include "app/shell/win32/shell_service_seams.h"

#include "app/shell/win32/runtime_shell_window.h"
#include "app/shell/win32/workspace_window_manager.h"

namespace pelmora77 {
namespace {

LRESULT CALLBACK message_panel_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      CreateWindowExW(
          WS_EX_CLIENTEDGE, L"EDIT", L"",
          WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0, 1,
          1, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kShellMessageEditId)),
          GetModuleHandleW(nullptr), nullptr);
      return 0;
    case WM_SIZE:
      MoveWindow(GetDlgItem(window, kShellMessageEditId), 0, 0, LOWORD(l), HIWORD(l), TRUE);
      return 0;
    default:
      return DefWindowProcW(window, message, w, l);
  }
}

}  // namespace

void register_message_panel_class() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = message_panel_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kMessagePanelClassName;
  RegisterClassExW(&wc);
}

void deliver_external_message(State& state, const std::u16string& text) {
  HWND edit = static_cast<HWND>(state.shell_message_edit);
  if (edit == nullptr || !IsWindow(edit)) return;
  const std::wstring line = std::wstring(text.begin(), text.end()) + L"\r\n";
  const int length = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, length, length);
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
}

}  // namespace pelmora77
