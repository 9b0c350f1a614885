// The message log: the gate, the separate log window made on demand, and the edit that receives
// the line.
#include "app/shell/win32/external_message_log.h"

#include <memory>
#include <vector>

#include "app/presentation/win32/window_factory.h"
#include "app/shell/win32/runtime_shell_window.h"
#include "app/shell/win32/workspace_window_manager.h"
#include "core/text/text.h"
#include "forms/module/card_context.h"
#include "runtime/system/message_output.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77 {
namespace {

bool log_window_alive(void* window) {
  return window != nullptr && IsWindow(static_cast<HWND>(window));
}

LRESULT CALLBACK external_log_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: {
      HWND edit = CreateWindowExW(
          WS_EX_CLIENTEDGE, L"EDIT", L"",
          WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, 0, 0, 1,
          1, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kShellMessageEditId)),
          GetModuleHandleW(nullptr), nullptr);
      if (edit != nullptr) {
        SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                     FALSE);
        SendMessageW(edit, EM_LIMITTEXT, 0x100000, 0);
      }
      return 0;
    }
    case WM_SIZE:
      MoveWindow(GetDlgItem(window, kShellMessageEditId), 0, 0, LOWORD(l), HIWORD(l), TRUE);
      return 0;
    case WM_CLOSE:
      // The log stays for the session; closing only puts it away.
      ShowWindow(window, SW_HIDE);
      return 0;
    default:
      return DefWindowProcW(window, message, w, l);
  }
}

bool register_external_log_class() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = external_log_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kExternalMessageLogClass;
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The log window of a session that has no shell panel; the state keeps it and its edit.
void create_external_log(State& state) {
  if (!register_external_log_class()) return;
  HWND owner = static_cast<HWND>(state.shell_window);
  if (!log_window_alive(owner)) owner = static_cast<HWND>(state.launcher_window);
  if (!log_window_alive(owner)) owner = nullptr;
  HWND window = presentation::create_window(
      presentation::kMainWindow, L"external-message-log", 0, kExternalMessageLogClass,
      L"Сообщения — Pelmora",
      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
      CW_USEDEFAULT, CW_USEDEFAULT, 640, 240, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return;
  HWND edit = GetDlgItem(window, kShellMessageEditId);
  if (edit == nullptr) {
    DestroyWindow(window);
    return;
  }
  state.external_message_window = window;
  state.shell_message_edit = edit;
}

// A session that is shutting down makes no new window.
bool external_log_allowed(const State& state) { return !state.session_ending && !state.closing; }

}  // namespace

ExternalMessageResult deliver_external_message(State* state, const ExternalMessage& message) {
  if (const std::optional<ExternalMessageResult> answered =
          external_message_gate(startup_suppression(), state != nullptr,
                                state != nullptr && state->informational_output_frozen, message))
    return *answered;
  if (external_log_allowed(*state) && !log_window_alive(state->shell_message_edit))
    create_external_log(*state);
  HWND edit = static_cast<HWND>(state->shell_message_edit);
  if (!log_window_alive(edit)) return {false, "message-window-unavailable"};
  HWND panel = message_panel_of(edit);
  if (message.kind == kExternalMessageClear) {
    SetWindowTextW(edit, L"");
    if (panel != nullptr) ShowWindow(panel, SW_HIDE);
    layout_runtime_shell(*state);
    return {true, "ok"};
  }
  const std::u16string line = external_message_line(message);
  if (line.empty()) return {true, "ok"};
  if (panel != nullptr) ShowWindow(panel, SW_SHOWNOACTIVATE);
  ShowWindow(edit, SW_SHOWNA);
  if (log_window_alive(state->external_message_window)) {
    ShowWindow(static_cast<HWND>(state->external_message_window), SW_SHOWNOACTIVATE);
  } else {
    layout_runtime_shell(*state);
  }
  const int length = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, length, length);
  const std::wstring wide(line.begin(), line.end());
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  return {true, "ok"};
}

ExternalMessageResult append_shell_message(State& state, std::u16string_view text, uint8_t marker) {
  ExternalMessage message;
  message.text = utf16_to_utf8(text);
  message.marker = marker;
  return deliver_external_message(&state, message);
}

namespace {

std::shared_ptr<module::MessageOutput> session_message_output(const State& state) {
  if (state.startup_runtime == nullptr || state.startup_runtime->session_state == nullptr)
    return nullptr;
  return state.startup_runtime->session_state->message_output;
}

}  // namespace

void connect_session_message_output(State& state) {
  if (state.session_messages_connected) return;
  const std::shared_ptr<module::MessageOutput> output = session_message_output(state);
  if (output == nullptr) return;
  state.session_messages_connected = true;
  // The listener refers to the state: disconnect_session_message_output takes it away before
  // the session ends.
  output->set_listener([&state](const module::MessageWindowRequest& request) {
    deliver_external_message(&state, external_message_of(request));
  });
  for (const module::MessageOutput::Line& line : output->lines()) {
    ExternalMessage message;
    message.text = line.text;
    message.marker = line.kind;
    deliver_external_message(&state, message);
  }
}

void close_external_message_log(State& state) {
  if (const std::shared_ptr<module::MessageOutput> output = session_message_output(state))
    output->set_listener(nullptr);
  state.session_messages_connected = false;
  HWND window = static_cast<HWND>(state.external_message_window);
  state.external_message_window = nullptr;
  if (window != nullptr && IsWindow(window)) {
    if (GetParent(static_cast<HWND>(state.shell_message_edit)) == window)
      state.shell_message_edit = nullptr;
    DestroyWindow(window);
  }
}

}  // namespace pelmora77
