// The targets of interface commands that are not built yet.
#include "app/shell/win32/command_targets.h"

#include "app/shell/command_dispatch_plan.h"
#include "app/shell/win32/operation_notice_reports.h"

namespace pelmora77 {

void show_not_working_yet(State& state, const std::u16string& title) {
  report_operation_notice(state, title, kNotWorkingYet);
}

void open_list_form(State& state, HWND, const NavigatorEntry& object) {
  show_not_working_yet(state, object.caption);
}

bool open_transient_form(State&, HWND, const NavigatorEntry&) { return false; }

void open_external_file_dialog(State& state, HWND) { show_not_working_yet(state, u"Открыть"); }

void open_external_file(State& state, HWND, const std::u16string& path, bool) {
  show_not_working_yet(state, path);
}

bool run_interface_statement(State&, HWND, const std::u16string&, std::u16string* error) {
  *error = kNotWorkingYet;
  return false;
}

}  // namespace pelmora77
