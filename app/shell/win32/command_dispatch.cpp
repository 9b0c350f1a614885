// Interface command dispatch: unavailable commands say why, shell commands go to the shell, and
// the rest reach their targets (list and report forms, external files, statements), each of
// which reports its own failure.
#include "app/shell/win32/command_dispatch.h"

#include <string>

#include "app/presentation/win32/modal_scope.h"
#include "app/shell/command_dispatch_plan.h"
#include "app/shell/win32/command_targets.h"
#include "app/shell/win32/operation_notice_reports.h"
#include "app/shell/win32/runtime_window_registry.h"
#include "app/startup/data_session_opening.h"
#include "app/startup/win32/startup_failure_report.h"

namespace pelmora77 {
namespace {

std::wstring dispatch_wide(const std::u16string& text) { return {text.begin(), text.end()}; }

void report(State& state, const std::u16string& title, const char* code, const char16_t* area,
            int32_t number, const std::u16string& text) {
  report_startup_failure(state, StartupFailureRow{title.c_str(), code, area, number}, text);
}

}  // namespace

bool dispatch_interface_command(State& state, HWND shell, int32_t id) {
  const CommandPlan plan = plan_interface_command(state, id);
  if (plan.step == CommandStep::not_found) return false;
  adopt_background_data_session(state);
  std::u16string error;
  switch (plan.step) {
    case CommandStep::not_found:
      return false;
    case CommandStep::show_unavailable:
      report_operation_notice(state, plan.title, plan.text);
      return true;
    case CommandStep::send_shell_command:
      SendMessageW(shell, WM_COMMAND, static_cast<WPARAM>(plan.shell_command), 0);
      return true;
    case CommandStep::open_file_dialog:
      open_external_file_dialog(state, shell);
      return true;
    case CommandStep::open_external_file:
      open_external_file(state, shell, plan.text, plan.processing);
      return true;
    case CommandStep::run_statement:
      if (!run_interface_statement(state, shell, plan.text, &error)) {
        report(state, plan.title, "dovoruzudi-shell-source-command-failed", u"Shell/Language", 13,
               error);
      }
      return true;
    case CommandStep::report_unresolved:
      report(state, plan.title, "dovoruzudi-shell-command-unresolved", u"Src/Интерфейсы", 13,
             plan.text);
      return true;
    case CommandStep::report_deleted_object:
      presentation::show_message_box(shell, dispatch_wide(plan.text),
                                     dispatch_wide(plan.title).c_str(), MB_OK | MB_ICONERROR);
      return true;
    case CommandStep::open_object: {
      OwnerWaitCursorScope wait(shell);
      const NavigatorEntry& object = plan.object;
      state.current_interface_object = {object.caption, object.kind, object.name, object.action};
      if (object.kind == u"report" || object.kind == u"processing") {
        if (open_transient_form(state, shell, object)) {
          prune_closed_runtime_windows(state);
        } else {
          report(state, object.caption, "dovoruzudi-transient-form-open-failed", u"Src/Формы", 1627,
                 u"Не удалось открыть форму отчёта или обработки.");
        }
        return true;
      }
      open_list_form(state, shell, object);
      return true;
    }
  }
  return true;
}

}  // namespace pelmora77
