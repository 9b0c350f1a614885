// The session's message log in windows: the demo global module's start message in the shell's
// message panel, the rules of the log over a panel (frozen output, clearing, start-up
// suppression), the separate log window of a session without a shell, and the panel's own
// buttons and splitter.
#include "app/shell/win32/external_message_log.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "app/launcher/state/win32/session_hooks.h"
#include "app/shell/win32/message_panel.h"
#include "app/shell/win32/runtime_shell_window.h"
#include "app/shell/win32/workspace_window_manager.h"
#include "app/startup/session_lifecycle.h"
#include "core/text/text.h"
#include "forms/module/card_context.h"
#include "runtime/system/message_output.h"
#include "runtime/system/runtime_environment.h"
#include "runtime/system/runtime_session_state.h"
#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/app/startup/startup_test_base.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

void pump_messages_for(DWORD milliseconds) {
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  MSG message;
  do {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(5);
  } while (GetTickCount64() < deadline);
}

void close_shell(State& state) {
  HWND shell = static_cast<HWND>(state.shell_window);
  if (shell == nullptr) return;
  SendMessageW(shell, WM_APP + 0x3C, 0, 0);
  const ULONGLONG deadline = GetTickCount64() + 10000;
  while (state.shell_window != nullptr && GetTickCount64() < deadline) pump_messages_for(10);
}

std::wstring edit_text(void* edit) {
  HWND window = static_cast<HWND>(edit);
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

ExternalMessage message_of(const char* text, uint8_t marker) {
  ExternalMessage message;
  message.text = text;
  message.marker = marker;
  return message;
}

class ExternalMessageLog : public ::testing::Test {
 protected:
  // The demo base with its data, its model handed over, ready for the shell.
  void open_demo_base() {
    test::write_demo_base_copy(dir_.path(), true);
    state_.current_base_path = test::wide(dir_.path()) + u"\\";
    state_.configuration_authority = kConfigurationSourceSrc;
    start_startup_futures(state_, state_.current_base_path);
    std::u16string message;
    ASSERT_TRUE(prepare_runtime_model(state_, state_.current_base_path, &message))
        << utf16_to_utf8(message);
    state_.saved_use_main_window = true;
  }
  void TearDown() override {
    close_shell(state_);
    if (state_.global_module_future.valid()) state_.global_module_future.wait();
    close_external_message_log(state_);
  }
  HWND panel() const { return message_panel_of(static_cast<HWND>(state_.shell_message_edit)); }

  test::BuildCompilerScope compiler_;
  test::TempDir dir_;
  test::FakeUserRegistry registry_;
  State state_{registry_};
};

TEST_F(ExternalMessageLog, TheGlobalModulesStartMessageShowsInTheShellsPanel) {
  open_demo_base();
  state_.global_module_pending = true;
  ASSERT_TRUE(create_runtime_shell(state_));
  ASSERT_NE(panel(), nullptr);
  EXPECT_FALSE(IsWindowVisible(panel())) << "the panel is made hidden";
  SendMessageW(static_cast<HWND>(state_.shell_window), kStartBusinessSessionMessage, 0, 0);
  ASSERT_FALSE(state_.global_module_pending);
  ASSERT_NE(state_.startup_runtime, nullptr);
  const std::wstring text = edit_text(state_.shell_message_edit);
  EXPECT_EQ(text.rfind(L"\u2022  1. Организация: ООО Пелмора", 0), 0u)
      << utf16_to_utf8(std::u16string(text.begin(), text.end()));
  EXPECT_TRUE(IsWindowVisible(panel()));
  RECT rect{};
  GetWindowRect(panel(), &rect);
  EXPECT_GT(rect.bottom - rect.top, 0) << "the shell gave the panel its height";

  // Later messages of the session's module code come as they are posted; a second connection
  // does not show the start's messages again.
  connect_session_message_output(state_);
  module::MessageWindowRequest request;
  request.text = "Второе";
  request.kind = 3;
  state_.startup_runtime->session_state->message_output->post(request);
  const std::wstring after = edit_text(state_.shell_message_edit);
  EXPECT_EQ(after.find(L"Организация"), after.rfind(L"Организация"));
  EXPECT_NE(after.find(L"\u26A0  Второе\r\n"), std::wstring::npos);
}

TEST_F(ExternalMessageLog, FrozenOutputClearingAndSuppressionInThePanel) {
  open_demo_base();
  ASSERT_TRUE(create_runtime_shell(state_));
  EXPECT_EQ(append_shell_message(state_, u"Первое").code, "ok");
  EXPECT_TRUE(IsWindowVisible(panel()));
  state_.informational_output_frozen = true;
  ExternalMessage clear;
  clear.kind = kExternalMessageClear;
  EXPECT_EQ(deliver_external_message(&state_, clear).code, "informational-message-frozen");
  EXPECT_EQ(deliver_external_message(&state_, message_of("Сведение", 0)).code,
            "informational-message-frozen");
  EXPECT_EQ(deliver_external_message(&state_, message_of("Внимание\nвторая строка", 3)).code, "ok");
  EXPECT_EQ(edit_text(state_.shell_message_edit),
            L"\u2022  Первое\r\n\u26A0  Внимание\r\nвторая строка\r\n");
  state_.informational_output_frozen = false;
  EXPECT_EQ(deliver_external_message(&state_, message_of("", 4)).code, "ok");
  set_startup_suppression(true);
  const ExternalMessageResult suppressed = deliver_external_message(&state_, message_of("x", 4));
  set_startup_suppression(false);
  EXPECT_TRUE(suppressed.ok);
  EXPECT_EQ(suppressed.code, "startup-message-suppressed");
  EXPECT_EQ(deliver_external_message(&state_, clear).code, "ok");
  EXPECT_EQ(edit_text(state_.shell_message_edit), L"");
  EXPECT_FALSE(IsWindowVisible(panel())) << "a clear request hides the panel";
  EXPECT_EQ(deliver_external_message(nullptr, message_of("x", 4)).code,
            "message-window-unavailable");
}

TEST_F(ExternalMessageLog, WithoutAShellTheMessagesGoToASeparateLogWindow) {
  set_startup_suppression(true);
  EXPECT_EQ(append_shell_message(state_, u"x").code, "startup-message-suppressed");
  set_startup_suppression(false);
  EXPECT_EQ(state_.external_message_window, nullptr) << "suppressed messages make no window";
  EXPECT_EQ(append_shell_message(state_, u"Отчёт готов", 1).code, "ok");
  HWND window = static_cast<HWND>(state_.external_message_window);
  ASSERT_NE(window, nullptr);
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(title, L"Сообщения — Pelmora");
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetDlgCtrlID(static_cast<HWND>(state_.shell_message_edit)), kShellMessageEditId);
  EXPECT_EQ(edit_text(state_.shell_message_edit), L"!  Отчёт готов\r\n");
  // Closing only hides it; the next message shows it with what it held.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(append_shell_message(state_, u"Ещё").code, "ok");
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(edit_text(state_.shell_message_edit), L"!  Отчёт готов\r\n\u2022  Ещё\r\n");
  close_external_message_log(state_);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(state_.external_message_window, nullptr);
  EXPECT_EQ(state_.shell_message_edit, nullptr);
}

TEST_F(ExternalMessageLog, ThePanelsButtonsAndSplitter) {
  open_demo_base();
  ASSERT_TRUE(create_runtime_shell(state_));
  HWND shell = static_cast<HWND>(state_.shell_window);
  SetWindowPos(shell, nullptr, 0, 0, 600, 460, SWP_NOZORDER | SWP_NOMOVE);
  // Copying an empty panel leaves the clipboard as it was.
  ASSERT_TRUE(OpenClipboard(shell));
  EmptyClipboard();
  CloseClipboard();
  SendMessageW(panel(), WM_COMMAND, kMessagePanelCopyId, 0);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  append_shell_message(state_, u"Скопировать", 5);
  SendMessageW(panel(), WM_COMMAND, kMessagePanelCopyId, 0);
  ASSERT_TRUE(OpenClipboard(shell));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(data)), L"Скопировать\r\n");
  GlobalUnlock(data);
  CloseClipboard();

  // The splitter: a press 6 pixels below the top edge starts no drag; one on the edge does.
  EXPECT_EQ(message_panel_preferred_height(panel()), 144);
  RECT client{};
  GetClientRect(shell, &client);
  SendMessageW(panel(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 6));
  SendMessageW(panel(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, -494));
  EXPECT_EQ(message_panel_preferred_height(panel()), 144);
  SendMessageW(panel(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 2));
  SendMessageW(panel(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 2 - 500));
  EXPECT_EQ(message_panel_preferred_height(panel()), client.bottom - 120);
  SendMessageW(panel(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 400));
  EXPECT_EQ(message_panel_preferred_height(panel()), 72);
  SendMessageW(panel(), WM_LBUTTONUP, 0, MAKELPARAM(20, 400));
  pump_messages_for(50);
  RECT rect{};
  GetWindowRect(panel(), &rect);
  EXPECT_EQ(rect.bottom - rect.top, 72) << "the shell laid the panel out at its new height";

  // The close button hides the panel and keeps its messages.
  SendMessageW(panel(), WM_COMMAND, kMessagePanelCloseId, 0);
  EXPECT_FALSE(IsWindowVisible(panel()));
  EXPECT_EQ(edit_text(state_.shell_message_edit), L"Скопировать\r\n");
}

}  // namespace
}  // namespace pelmora77
