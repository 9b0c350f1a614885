// The targets of interface commands that are not built yet.
#include "app/shell/win32/command_targets.h"

#include "app/presentation/win32/modal_scope.h"
#include "app/shell/command_dispatch_plan.h"

namespace pelmora77 {

void show_not_working_yet(HWND shell, const std::u16string& title) {
  const std::wstring caption(title.begin(), title.end());
  const std::u16string text = kNotWorkingYet;
  presentation::show_message_box(shell, std::wstring(text.begin(), text.end()), caption.c_str(),
                                 MB_OK | MB_ICONINFORMATION);
}

void open_list_form(State&, HWND shell, const NavigatorEntry& object) {
  show_not_working_yet(shell, object.caption);
}

bool open_transient_form(State&, HWND, const NavigatorEntry&) { return false; }

void open_external_file_dialog(State&, HWND shell) { show_not_working_yet(shell, u"Открыть"); }

void open_external_file(State&, HWND shell, const std::u16string& path, bool) {
  show_not_working_yet(shell, path);
}

bool run_interface_statement(State&, HWND, const std::u16string&, std::u16string* error) {
  *error = kNotWorkingYet;
  return false;
}

}  // namespace pelmora77
