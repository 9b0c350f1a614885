// The session clock's services on Windows and the tick that the launcher's timer runs.
#include "app/shell/win32/session_clock_services.h"

#include <memory>
#include <mutex>
#include <string>

#include "app/launcher/state/win32/session_hooks.h"
#include "app/presentation/win32/modal_scope.h"
#include "app/presentation/win32/window_factory.h"
#include "app/shell/win32/runtime_window_registry.h"
#include "core/value/saved/saved_value_store.h"
#include "core/value/saved/saved_values_path.h"
#include "forms/module/card_context.h"
#include "runtime/functions/system_parameters_store.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77 {
namespace {

bool clock_window_alive(void* window) {
  return window != nullptr && IsWindow(static_cast<HWND>(window));
}

bool ask_new_working_date(State& state) {
  HWND owner = static_cast<HWND>(state.shell_window);
  if (!clock_window_alive(owner)) owner = static_cast<HWND>(state.launcher_window);
  if (!clock_window_alive(owner)) owner = nullptr;
  return presentation::show_message_box(
             owner, L"Наступил новый день. Установить текущую дату как рабочую?", L"Рабочая дата",
             MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The parameters go into the saved values of the base and user (the store locks its file for
// the write) and become the language session's current ones; without a language session a
// session record of its own takes them.
bool write_session_parameters(State& state, const module::SystemParameters& parameters) {
  const std::u16string path =
      value::saved_values_file_path(state.current_base_path, state.logged_in_user.name);
  if (path.empty()) return false;
  std::shared_ptr<module::RuntimeSessionState> session;
  if (state.startup_runtime != nullptr) session = state.startup_runtime->session_state;
  if (session == nullptr) session = std::make_shared<module::RuntimeSessionState>();
  value::SavedValueStore store(path);
  std::string detail;
  return module::write_system_parameters(store, *session, parameters, &detail);
}

}  // namespace

void refresh_open_list_windows(State& state) {
  // What a list does with the refresh (append the new rows of a journal, read a catalog again,
  // or wait while its own refresh is blocked) is the list window's own.
  for (HWND window : list_open_runtime_windows(state)) {
    if (!IsWindow(window) || presentation::window_class_name(window) != kApplicationListClass)
      continue;
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(kListRefreshCommand, 0), 0);
  }
}

SessionClockServices win32_session_clock_services(State& state) {
  SessionClockServices services;
  services.now_milliseconds = [] { return static_cast<uint64_t>(GetTickCount64()); };
  services.today = [] { return local_today(); };
  services.confirm_new_working_date = [&state] { return ask_new_working_date(state); };
  services.write_parameters = [&state](const module::SystemParameters& parameters) {
    return write_session_parameters(state, parameters);
  };
  // Date fields and captions of open cards and lists show the working date once those windows
  // exist; until then there is nothing to re-apply.
  services.apply_ui_settings_to_open_windows = [] {};
  services.refresh_open_lists = [&state] { refresh_open_list_windows(state); };
  return services;
}

void session_clock_tick(State& state) {
  run_session_clock_tick(state, win32_session_clock_services(state));
}

}  // namespace pelmora77
