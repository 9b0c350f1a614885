#include "app/startup/win32/working_window_stage.h"

#include <windows.h>
#include <commctrl.h>

#include "app/launcher/state/launcher_internal.h"
#include "app/launcher/state/operating_mode.h"
#include "app/launcher/state/win32/session_hooks.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/shell/win32/runtime_shell_window.h"
#include "app/startup/data_session_opening.h"
#include "app/startup/session_lifecycle.h"
#include "app/startup/win32/information_base_entry.h"
#include "core/text/text.h"
#include "metadata/model/metadata_universe.h"

namespace pelmora77 {
namespace {

std::string line(const char* key, const std::u16string& value) {
  return std::string(key) + "=" + module::utf16_to_utf8(value) + "\n";
}
std::string line(const char* key, const std::string& value) {
  return std::string(key) + "=" + value + "\n";
}

// Ends the session that the shell does not hold yet and gives the launcher back with its list.
void close_session_until_the_shell_holds_it(State& state) {
  release_session_runtime(state);
  invalidate_startup_generation(state);
  release_base_lock(state);
  state.model.reset();
  state.metadata_index.reset();
  state.source_root.reset();
  state.source_root_accepted = false;
  state.startup_state = 0;
  HWND launcher = static_cast<HWND>(state.launcher_window);
  if (launcher != nullptr && IsWindow(launcher)) {
    EnableWindow(launcher, TRUE);
    ShowWindow(launcher, SW_SHOW);
    SetForegroundWindow(launcher);
  }
}

}  // namespace

void write_entry_test_report(State& state, const std::u16string& summary) {
  const std::string path = read_environment_text(u"PELMORA77_TEST_ENTRY_REPORT");
  if (path.empty()) return;
  std::u16string stages;
  for (const std::u16string& stage : state.stage_history) {
    if (!stages.empty()) stages += u"|";
    stages += stage;
  }
  std::u16string data_error;
  const bool provider = acquire_application_data_session(state, &data_error) != nullptr;
  std::string report;
  report += line("stages", stages);
  report += line(
      "source", configuration_source_name(state.configuration_authority, state.force_md_authority));
  report += line("model_objects",
                 std::to_string(state.metadata_index ? state.metadata_index->objects().size() : 0));
  report += line("model_rights_loaded", std::string(state.configuration_rights_loaded ? "1" : "0"));
  report += line("user", state.logged_in_user.name);
  report += line("rights", state.user_rights_name);
  report +=
      line("current_rights", state.current_rights ? state.current_rights->name : std::u16string());
  report += line("interface", state.user_interface_name);
  report += line("interface_source", state.layout_source);
  report += line("rights_profile",
                 state.active_rights_profile >= 0
                     ? state.rights_profiles[static_cast<size_t>(state.active_rights_profile)].name
                     : std::u16string());
  report += line("interface_commands", std::to_string(state.main_menu_entries.size()));
  report += line("menus_built", std::string(state.menus_built ? "1" : "0"));
  report += line("runtime_library_bound", std::string(state.runtime_binding.bound ? "1" : "0"));
  report += line("global_module", state.global_module_outcome);
  report += line("data_provider", std::string(provider ? "1" : "0"));
  report += line("data_error", data_error);
  report +=
      line("system_parameters_loaded", std::string(state.system_parameters_loaded ? "1" : "0"));
  report += line("detailed_model_pending", std::string(state.detailed_model_pending ? "1" : "0"));
  report += line("native_worker", std::string(state.native_worker != nullptr ? "1" : "0"));
  report += line("lock_held", std::string(state.lock_file != nullptr ? "1" : "0"));
  report += line("shell", std::string(state.shell_window != nullptr ? "1" : "0"));
  std::u16string menus;
  if (HMENU bar = state.shell_window ? GetMenu(static_cast<HWND>(state.shell_window)) : nullptr) {
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
      wchar_t text[128] = {};
      GetMenuStringW(bar, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
      if (!menus.empty()) menus += u"|";
      menus += std::u16string(text, text + lstrlenW(text));
    }
  }
  report += line("shell_menus", menus);
  HWND toolbar = static_cast<HWND>(state.shell_toolbar);
  report +=
      line("toolbar_buttons",
           std::to_string(toolbar != nullptr ? SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0) : 0));
  report += line("password_held", std::string(state.password.held() ? "1" : "0"));
  std::u16string flat = summary;
  for (char16_t& c : flat)
    if (c == u'\n') c = u' ';
  report += line("summary", flat);
  const std::u16string wide_path = utf8_to_utf16(path);
  HANDLE file = CreateFileW(std::wstring(wide_path.begin(), wide_path.end()).c_str(), GENERIC_WRITE,
                            0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
  CloseHandle(file);
}

bool open_working_window(State& state, const std::u16string& summary) {
  HWND launcher = static_cast<HWND>(state.launcher_window);
  if (launcher != nullptr) ShowWindow(launcher, SW_HIDE);
  // The shell starts the business session itself when the entry deferred it.
  state.global_module_pending = state.defer_business_session;
  // The HTML5 working window comes with the shell as well; both renderers reach the same seam.
  const bool shown = create_runtime_shell(state);
  write_entry_test_report(state, summary);
  if (!shown) {
    // Without a shell nobody holds the session: the launcher shows its list again.
    state.global_module_pending = false;
    close_session_until_the_shell_holds_it(state);
    return true;
  }
  HWND shell = static_cast<HWND>(state.shell_window);
  if (state.global_module_pending) PostMessageW(shell, kStartBusinessSessionMessage, 0, 0);
  return true;
}

}  // namespace pelmora77
