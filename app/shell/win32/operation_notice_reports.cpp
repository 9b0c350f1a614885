// Operation notices delivered to the message log and listed in the text editor.
#include "app/shell/win32/operation_notice_reports.h"

#include "app/launcher/state/win32/session_hooks.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/shell/operation_notices.h"
#include "app/shell/win32/external_message_log.h"
#include "app/shell/win32/text_editor_window.h"
#include "core/text/text.h"

namespace pelmora77 {
namespace {

HWND live_window(void* handle) {
  HWND window = static_cast<HWND>(handle);
  return window != nullptr && IsWindow(window) ? window : nullptr;
}

// The delivery of a notice as an appended message (marker "!") to the message log; a notice the
// log did not take stays to be shown again.
bool deliver_notice_message(State& state, const std::u16string& text) {
  return append_shell_message(state, text, 1).code == "ok";
}

}  // namespace

void report_operation_notice(State& state, const std::u16string& operation,
                             const std::u16string& reason) {
  record_operation_notice(state, utf16_to_utf8(operation), utf16_to_utf8(reason));
  HWND target = live_window(state.shell_window);
  if (target == nullptr) target = live_window(state.launcher_window);
  if (target != nullptr) PostMessageW(target, kShowOperationNoticesMessage, 0, 0);
}

void show_operation_notices(State& state) {
  show_operation_notices(
      state, [&state](const std::u16string& text) { return deliver_notice_message(state, text); });
}

void show_not_yet_working_list(State& state, HWND owner) {
  module::TextEditorRequest request;
  request.title = kNotYetWorkingTitle;
  request.read_only = true;
  request.lines = not_yet_working_lines(state);
  open_text_editor(owner, request);
}

}  // namespace pelmora77
