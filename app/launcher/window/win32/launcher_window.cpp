#include "app/launcher/window/win32/launcher_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <functional>
#include <map>

#include "app/launcher/associations/win32/file_associations.h"
#include "app/launcher/bases/base_list.h"
#include "app/launcher/bases/src_state_check.h"
#include "app/launcher/power/win32/power_exit_observer.h"
#include "app/launcher/state/launcher_internal.h"
#include "app/launcher/state/user_registry.h"
#include "app/launcher/state/win32/operating_mode_menu.h"
#include "app/launcher/state/win32/session_hooks.h"
#include "app/launcher/window/launcher_layout.h"
#include "app/launcher/window/win32/control_colours.h"
#include "app/presentation/interface_language.h"
#include "app/presentation/win32/modal_scope.h"
#include "app/presentation/win32/native_controls.h"
#include "app/presentation/win32/paint_batch.h"
#include "app/presentation/win32/window_factory.h"
#include "app/shell/win32/settings_commands.h"

namespace pelmora77 {
namespace {

State* current = nullptr;

constexpr UINT kCheckSrcMdCommand = 45007;
constexpr UINT kBusinessCodeControlCommand = 45024;
constexpr UINT kRussianCommand = 45025;
constexpr UINT kEnglishCommand = 45026;
constexpr UINT kExtractMxlCommand = 45028;
constexpr UINT kOpenReportCommand = 1092;
constexpr UINT kRegisterFilesCommand = 1093;
constexpr UINT kCheckAssociationsCommand = 1095;
constexpr wchar_t kSettingsCaption[] = L"Pelmora: настройки";

std::wstring wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
std::wstring localized(const std::u16string& text) {
  return wide(presentation::localized_ui_text(text));
}

HWND launcher(const State& state) { return static_cast<HWND>(state.launcher_window); }
HWND shell(const State& state) {
  HWND window = static_cast<HWND>(state.shell_window);
  return window != nullptr && IsWindow(window) ? window : nullptr;
}

UINT taskbar_created_message() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

void error_box(const State& state, const std::wstring& text,
               const wchar_t* caption = kSettingsCaption) {
  presentation::show_message_box(launcher(state), text, caption, MB_OK | MB_ICONERROR);
}

bool is_checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void set_checked(HWND button, bool checked) {
  SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Writes a DWORD setting and commits it to the state only after the write succeeded.
bool write_setting(std::u16string_view name, bool value) {
  return user_registry().write_dword(kSettingsKey, name, value ? 1 : 0) == 0;
}

HMENU build_menu(const State& state) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, kOpenReportCommand, L"Открыть внешний отчёт или обработку…");
  AppendMenuW(file, MF_STRING, kRegisterFilesCommand, L"Зарегистрировать ERT и MXL…");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"Файл");

  HMENU settings = CreatePopupMenu();
  auto check = [](bool on) {
    return static_cast<UINT>(MF_STRING | (on ? MF_CHECKED : MF_UNCHECKED));
  };
  append_operating_mode_menu(settings);
  AppendMenuW(settings, check(state.check_src_md), kCheckSrcMdCommand,
              localized(u"Проверять соответствие Src и MD при открытии базы").c_str());
  AppendMenuW(settings, check(state.extract_mxl_as_is), kExtractMxlCommand,
              L"Извлекать MXL без преобразования");
  AppendMenuW(settings, MF_SEPARATOR, 0, nullptr);
  append_language_menu(settings);
  if (!state.external_report_mode) {
    AppendMenuW(settings, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(settings, check(state.saved_use_main_window), kUseMainWindowCommand,
                L"Использовать главное окно");
  }
  AppendMenuW(settings, check(association_check_enabled()), kCheckAssociationsCommand,
              L"Проверять регистрацию ERT и MXL");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(settings), localized(u"Настройки").c_str());
  return bar;
}

struct ControlSpec {
  int id;
  const wchar_t* class_name;
  const wchar_t* text;
  DWORD style;
  DWORD ex_style;
};

void create_controls(State& state) {
  const ControlSpec specs[] = {
      {kBaseLabelId, L"STATIC", L"Информационная база:", SS_NOPREFIX, 0},
      {kBaseListId, L"LISTBOX", L"",
       LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE},
      {kStartButtonId, L"BUTTON", L"Запустить...", BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
      {kFastRuntimeCheckId, L"BUTTON", L"Быстрый runtime (без диагностики)",
       BS_AUTOCHECKBOX | WS_TABSTOP, 0},
      {kDiagnosticCheckId, L"BUTTON", L"Диагностический контур", BS_AUTOCHECKBOX | WS_TABSTOP, 0},
      {kExclusiveCheckId, L"BUTTON", L"Монопольный вход", BS_AUTOCHECKBOX | WS_TABSTOP, 0},
      {kListLabelId, L"STATIC", L"Список баз", 0, 0},
      {kAddButtonId, L"BUTTON", L"Добавить...", BS_PUSHBUTTON | WS_TABSTOP, 0},
      {kEditButtonId, L"BUTTON", L"Изменить...", BS_PUSHBUTTON | WS_TABSTOP, 0},
      {kDeleteButtonId, L"BUTTON", L"Удалить", BS_PUSHBUTTON | WS_TABSTOP, 0},
      {kSrcLabelId, L"STATIC", L"Исходники конфигурации", 0, 0},
      {kForceMdCheckId, L"BUTTON", L"Принудительно запускать из 1Zu7.MD",
       BS_AUTOCHECKBOX | WS_TABSTOP, 0},
      {kCreateSrcButtonId, L"BUTTON", L"Создать Src из 1Zu7.MD", BS_PUSHBUTTON | WS_TABSTOP, 0},
      {kSrcStatusId, L"STATIC", L"", 0, 0},
      {kHintLineId, L"STATIC", L"", SS_PATHELLIPSIS | SS_NOPREFIX, 0},
      {kCollapseToTrayCheckId, L"BUTTON", L"Свернуть авторизацию в трей",
       BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP, 0},
      {kKeepAuthorizationCheckId, L"BUTTON", L"Сохранять авторизацию до выхода из Windows",
       BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP, 0},
      {kExitButtonId, L"BUTTON", L"Выход", BS_PUSHBUTTON | WS_TABSTOP, 0},
  };
  HWND window = launcher(state);
  for (const ControlSpec& spec : specs) {
    const bool tray_row = spec.id == kCollapseToTrayCheckId || spec.id == kKeepAuthorizationCheckId;
    if (tray_row && !state.external_report_mode) continue;
    presentation::create_native_control(
        spec.ex_style, spec.class_name, spec.text, WS_CHILD | WS_VISIBLE | spec.style, 0, 0, 0, 0,
        window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), nullptr, nullptr);
  }
  LauncherControls& c = state.controls;
  c.base_list = GetDlgItem(window, kBaseListId);
  c.hint_line = GetDlgItem(window, kHintLineId);
  c.diagnostic_check = GetDlgItem(window, kDiagnosticCheckId);
  c.exclusive_check = GetDlgItem(window, kExclusiveCheckId);
  c.fast_runtime_check = GetDlgItem(window, kFastRuntimeCheckId);
  c.force_md_check = GetDlgItem(window, kForceMdCheckId);
  c.create_src_button = GetDlgItem(window, kCreateSrcButtonId);
  c.src_status_line = GetDlgItem(window, kSrcStatusId);
  c.collapse_tray_check = GetDlgItem(window, kCollapseToTrayCheckId);
  c.keep_authorization_check = GetDlgItem(window, kKeepAuthorizationCheckId);
  set_checked(GetDlgItem(window, kFastRuntimeCheckId), state.fast_runtime);
  EnableWindow(GetDlgItem(window, kDiagnosticCheckId), !state.fast_runtime);
  set_checked(GetDlgItem(window, kExclusiveCheckId), state.exclusive);
  set_checked(GetDlgItem(window, kForceMdCheckId), state.force_md_authority);
}

void place(HWND window, int id, int x, int y, int width, int height) {
  SetWindowPos(GetDlgItem(window, id), nullptr, x, y, std::max(1, width), std::max(1, height),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void on_create(HWND window, const CREATESTRUCTW& create) {
  State& state = *static_cast<State*>(create.lpCreateParams);
  current = &state;
  state.launcher_window = window;
  start_api_pipe_endpoint(state);
  SetMenu(window, build_menu(state));
  if (state.external_report_mode) {
    const auto keep = user_registry().read_dword(kSettingsKey, u"KeepExternalAuthorization");
    if (keep.has_value()) state.keep_authorization = *keep != 0;
  }
  create_controls(state);
  if (state.external_report_mode) refresh_tray_controls(state);
  presentation::apply_font_to_owned_tree(window, presentation::ui_font_for_window(window));
  layout_launcher(state);
  refill_base_list(state, std::u16string());
}

void toggle_setting_check(State& state, int id, std::u16string_view name, bool& field,
                          const wchar_t* failure) {
  HWND box = GetDlgItem(launcher(state), id);
  const bool wanted = is_checked(box);
  if (!write_setting(name, wanted)) {
    set_checked(box, field);
    error_box(state, failure);
    return;
  }
  field = wanted;
}

void toggle_menu_setting(State& state, UINT id, std::u16string_view name, bool& field,
                         const wchar_t* failure) {
  if (!write_setting(name, !field)) {
    error_box(state, failure);
    return;
  }
  field = !field;
  set_menu_item_checked(GetMenu(launcher(state)), id, field);
  DrawMenuBar(launcher(state));
}

// The launcher keeps its texts after a language change and only moves the marks, in its own
// menu and in the shell's.
void change_launcher_language(State& state, bool english) {
  if (!change_interface_language(launcher(state), english)) return;
  for (HWND window : {launcher(state), shell(state)}) {
    if (window == nullptr) continue;
    set_menu_item_checked(GetMenu(window), kRussianCommand, !english);
    set_menu_item_checked(GetMenu(window), kEnglishCommand, english);
    DrawMenuBar(window);
  }
}

void delete_selected_base(State& state) {
  const LRESULT row = SendMessageW(control(state, kBaseListId), LB_GETCURSEL, 0, 0);
  if (row < 0 || static_cast<size_t>(row) >= state.bases.size()) return;
  if (presentation::show_message_box(launcher(state), L"Удалить выбранную информационную базу?",
                                     L"Информационная база", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return;
  }
  const uint32_t error =
      delete_legacy_base_entry(user_registry(), state.bases[static_cast<size_t>(row)].path);
  if (error != 0) {
    SetLastError(error);
    error_box(state, format_last_error_text(L"Не удалось удалить базу"), L"Информационная база");
  }
  refill_base_list(state, std::u16string());
}

void not_available(State& state, const wchar_t* what) {
  presentation::show_message_box(launcher(state),
                                 std::wstring(what) + L" в этой версии программы ещё не работает.",
                                 L"Pelmora", MB_OK | MB_ICONINFORMATION);
}

// Checkbox 1091 (and 1094 after it): only an authorized session goes to the tray or back.
void apply_collapse_to_tray(State& state) {
  if (!state.external_session_authorized) return;
  state.collapse_to_tray = is_checked(GetDlgItem(launcher(state), kCollapseToTrayCheckId));
  if (!state.collapse_to_tray) {
    end_tray_authorization(state);
    return;
  }
  if (add_tray_icon(state)) {
    state.tray_icon_shown = true;
    ShowWindow(launcher(state), SW_HIDE);
  }
}

using CommandHandler = std::function<void(State&, WPARAM)>;

const std::map<UINT, CommandHandler>& command_table() {
  static const std::map<UINT, CommandHandler> table = {
      {kBaseListId,
       [](State& state, WPARAM w) {
         if (HIWORD(w) == LBN_SELCHANGE) update_launcher_hint(state);
         if (HIWORD(w) == LBN_DBLCLK) enter_selected_base(state);
       }},
      {kStartButtonId,
       [](State& state, WPARAM) {
         if (state.external_session_authorized) {
           show_runtime_shell(state);
           return;
         }
         enter_selected_base(state);
       }},
      {kEditButtonId, [](State& state, WPARAM) { edit_base_entry(state, true); }},
      {kAddButtonId, [](State& state, WPARAM) { edit_base_entry(state, false); }},
      {kDeleteButtonId, [](State& state, WPARAM) { delete_selected_base(state); }},
      {kExitButtonId,
       [](State& state, WPARAM) {
         state.exit_requested = true;
         SendMessageW(launcher(state), WM_CLOSE, 0, 0);
       }},
      {kFastRuntimeCheckId,
       [](State& state, WPARAM) {
         toggle_setting_check(state, kFastRuntimeCheckId, u"FastRuntime", state.fast_runtime,
                              L"Не удалось сохранить режим быстрого runtime.");
         EnableWindow(GetDlgItem(launcher(state), kDiagnosticCheckId), !state.fast_runtime);
       }},
      {kForceMdCheckId,
       [](State& state, WPARAM) {
         toggle_setting_check(state, kForceMdCheckId, u"ForceMdAuthority", state.force_md_authority,
                              L"Не удалось сохранить принудительный запуск из 1Zu7.MD.");
       }},
      {kCreateSrcButtonId, [](State& state, WPARAM) { start_src_creation_job(state); }},
      {kCollapseToTrayCheckId, [](State& state, WPARAM) { apply_collapse_to_tray(state); }},
      {kKeepAuthorizationCheckId,
       [](State& state, WPARAM) {
         refresh_tray_controls(state);
         HWND box = GetDlgItem(launcher(state), kKeepAuthorizationCheckId);
         const bool keep = !state.keep_authorization;
         if (store_keep_authorization(state, keep)) set_checked(box, keep);
         apply_collapse_to_tray(state);
       }},
      {kOpenReportCommand,
       [](State& state, WPARAM) { not_available(state, L"Открытие внешних отчётов"); }},
      {kRegisterFilesCommand,
       [](State& state, WPARAM) { register_associations_and_open_settings(launcher(state)); }},
      {kCheckAssociationsCommand,
       [](State& state, WPARAM) {
         const bool enabled = !association_check_enabled();
         std::wstring error;
         if (!store_association_check_setting(enabled, error)) {
           error_box(state, error, L"Настройки регистрации файлов");
           return;
         }
         set_menu_item_checked(GetMenu(launcher(state)), kCheckAssociationsCommand, enabled);
         DrawMenuBar(launcher(state));
         if (enabled) PostMessageW(launcher(state), kShowBaseListMessage, 0, 0);
       }},
      {kCheckSrcMdCommand,
       [](State& state, WPARAM) { toggle_check_src_md(state, launcher(state)); }},
      {kBusinessCodeControlCommand,
       [](State& state, WPARAM) { toggle_business_code_control(state, launcher(state)); }},
      {kExtractMxlCommand,
       [](State& state, WPARAM) {
         toggle_menu_setting(state, kExtractMxlCommand, u"ExtractMxlAsIs", state.extract_mxl_as_is,
                             L"Не удалось сохранить режим извлечения MXL.");
       }},
      {kUseMainWindowCommand,
       [](State& state, WPARAM) {
         const bool wanted = !state.saved_use_main_window;
         if (!write_setting(u"UseMainWindow", wanted)) {
           error_box(state, L"Не удалось сохранить настройку главного окна.", L"Настройки");
           return;
         }
         // The saved choice changes now; a running shell keeps the session's mode until the
         // next session starts.
         state.saved_use_main_window = wanted;
         if (shell(state) == nullptr) state.use_main_window = wanted;
         set_menu_item_checked(GetMenu(launcher(state)), kUseMainWindowCommand, wanted);
         DrawMenuBar(launcher(state));
       }},
      {kRussianCommand, [](State& state, WPARAM) { change_launcher_language(state, false); }},
      {kEnglishCommand, [](State& state, WPARAM) { change_launcher_language(state, true); }},
  };
  return table;
}

// Cancels a running Src creation and waits for its worker.
void cancel_src_creation(State& state) {
  SrcCreationJob& job = state.src_creation;
  if (job.cancel) job.cancel->store(true);
  if (job.worker.joinable()) job.worker.join();
  KillTimer(launcher(state), kSrcCreationTimer);
  {
    std::lock_guard lock(job.mutex);
    job.result.reset();
  }
  job.running = false;
  job.cancel.reset();
}

// Hides the launcher into the tray when the icon is shown or can be added.
bool hide_to_tray(State& state) {
  if (!state.tray_icon_shown && !add_tray_icon(state)) return false;
  state.tray_icon_shown = true;
  ShowWindow(launcher(state), SW_HIDE);
  return true;
}

void on_close(State& state) {
  HWND window = launcher(state);
  if (!state.external_session_authorized) {
    if (shell(state) != nullptr && !state.exit_requested) {
      ShowWindow(window, SW_HIDE);
      return;
    }
  } else {
    if (state.keep_authorization && !state.exit_requested && hide_to_tray(state)) return;
    // Windows that refuse to close keep the session, and the launcher with it.
    if (!begin_session_shutdown(state)) {
      state.exit_requested = false;
      return;
    }
  }
  if (HWND shell_window = shell(state)) {
    SendMessageW(shell_window, WM_CLOSE, 0, 0);
    if (!IsWindow(window)) return;
    if (shell(state) != nullptr) {
      state.exit_requested = false;
      return;
    }
  }
  if (state.src_creation.running) cancel_src_creation(state);
  presentation::end_modal_scope(window, !state.session_ending);
  DestroyWindow(window);
}

void on_destroy(State& state) {
  HWND window = launcher(state);
  KillTimer(window, kApiPipeTimer);
  close_api_pipe(state);
  if (state.src_creation.cancel) state.src_creation.cancel->store(true);
  if (state.src_creation.worker.joinable()) state.src_creation.worker.join();
  if (state.external_report_mode || state.external_session_authorized) {
    end_tray_authorization(state);
    state.external_session_authorized = false;
  }
  save_window_placement(window, L"launcher.database-selection");
  if (HWND shell_window = shell(state)) {
    SendMessageW(shell_window, WM_CLOSE, 0, 0);
    if (IsWindow(shell_window)) DestroyWindow(shell_window);
  }
  state.shell_window = nullptr;
  if (state.legacy_process != nullptr) CloseHandle(static_cast<HANDLE>(state.legacy_process));
  state.legacy_process = nullptr;
  state.legacy_process_id = 0;
  state.standard_mode = false;
  end_session(state);
  PostQuitMessage(state.exit_code);
}

// The worker's announcement (or the timer's repeat of it): takes the result once it is there.
void take_src_creation_result(State& state) {
  SrcCreationJob& job = state.src_creation;
  if (!job.running) return;
  std::unique_ptr<SrcCreationResult> result;
  {
    std::lock_guard lock(job.mutex);
    result = std::move(job.result);
  }
  if (!result) return;
  if (job.worker.joinable()) job.worker.join();
  KillTimer(launcher(state), kSrcCreationTimer);
  job.cancel.reset();
  job.results[result->base_path] = result->text;
  job.base_path.clear();
  set_src_creation_running(state, false);
  presentation::show_message_box(
      launcher(state), wide(result->base_path) + L"\r\n" + wide(result->text), L"Создание Src",
      MB_OK | (result->success ? MB_ICONINFORMATION : MB_ICONERROR));
}

// Timer 77: the legacy executable of standard mode has ended.
void poll_legacy_process(State& state) {
  HANDLE process = static_cast<HANDLE>(state.legacy_process);
  if (process != nullptr && WaitForSingleObject(process, 0) == WAIT_TIMEOUT) return;
  if (process != nullptr) CloseHandle(process);
  state.legacy_process = nullptr;
  state.legacy_process_id = 0;
  state.standard_mode = false;
  KillTimer(launcher(state), kLegacyProcessTimer);
  end_session(state);
  ShowWindow(launcher(state), SW_SHOW);
  SetForegroundWindow(launcher(state));
}

void on_timer(State& state, WPARAM id) {
  switch (id) {
    case kApiPipeTimer:
      poll_api_pipe(state);
      if (state.api_exit_deadline != 0 && GetTickCount64() >= state.api_exit_deadline) {
        state.api_exit_deadline = 0;
        PostMessageW(launcher(state), WM_COMMAND, kExitButtonId, 0);
      }
      break;
    case kSrcCreationTimer:
      SendMessageW(launcher(state), kSrcCreationPollMessage, 0, 0);
      break;
    case kSessionClockTimer:
      session_clock_tick(state);
      break;
    case kLegacyProcessTimer:
      poll_legacy_process(state);
      break;
    default:
      break;
  }
}

// The tray icon's menu: open a report, show the session, end the session.
void show_tray_menu(State& state) {
  HWND window = launcher(state);
  SetForegroundWindow(window);
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kOpenReportCommand, L"Открыть отчёт или обработку…");
  AppendMenuW(menu, MF_STRING, kStartButtonId, L"Показать сеанс");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kExitButtonId, L"Завершить сеанс");
  POINT cursor{};
  GetCursorPos(&cursor);
  const UINT chosen = static_cast<UINT>(presentation::track_popup_menu(
      menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, cursor.x, cursor.y, window, nullptr));
  DestroyMenu(menu);
  if (chosen == kStartButtonId) {
    show_runtime_shell(state);
  } else if (chosen != 0) {
    PostMessageW(window, WM_COMMAND, chosen, 0);
  }
  PostMessageW(window, WM_NULL, 0, 0);
}

void on_tray_icon(State& state, LPARAM l) {
  const UINT event = LOWORD(l);
  if (event == WM_CONTEXTMENU || event == WM_RBUTTONUP) {
    show_tray_menu(state);
  } else if (event == NIN_SELECT || event == NIN_KEYSELECT) {
    show_runtime_shell(state);
  }
}

void on_last_runtime_window_closed(State& state) {
  if (!state.external_session_authorized || !state.keep_authorization || state.session_ending) {
    return;
  }
  if (!list_open_runtime_windows(state).empty()) return;
  hide_to_tray(state);
}

void on_enter_selected_base(State& state) {
  HWND window = launcher(state);
  if (!enter_selected_base(state) && state.api_own_session) {
    state.start_failed = true;
    if (state.failure_code.empty()) state.failure_code = "database-start-failed";
    ShowWindow(window, SW_HIDE);
  }
  if (!state.api_own_session && IsWindow(window)) PostMessageW(window, kShowBaseListMessage, 0, 0);
}

void on_end_session(State& state, WPARAM ending) {
  if (!ending || !state.external_session_authorized) return;
  state.session_ending = true;
  for (HWND window : list_open_runtime_windows(state)) {
    if (IsWindow(window)) DestroyWindow(window);
  }
  presentation::end_modal_scope(launcher(state), false);
  DestroyWindow(launcher(state));
}

// Steps 4 to 8 of the launcher's message pre-processing; true with the result when handled.
bool preprocess(State& state, HWND window, UINT message, WPARAM w, LRESULT& result) {
  if (message == power_exit_request_message() || (message == WM_TIMER && w == kPowerExitTimer)) {
    result = 0;
    if (!power_exit_requested()) return true;
    state.exit_requested = true;
    if (presentation::modal_scope_depth() != 0) {
      presentation::cancel_all_modal_scopes();
      SetTimer(window, kPowerExitTimer, 25, nullptr);
    } else {
      KillTimer(window, kPowerExitTimer);
      PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return true;
  }
  if (message == kShowOperationNoticesMessage) {
    show_operation_notices(state);
    result = 0;
    return true;
  }
  if (message == WM_SETCURSOR && refresh_owner_wait_cursor(window)) {
    result = 1;
    return true;
  }
  if (message == WM_ACTIVATE && LOWORD(w) != WA_INACTIVE && state.external_report_mode &&
      !state.external_session_authorized) {
    refresh_tray_controls(state);
  }
  if (message == taskbar_created_message() && state.external_session_authorized &&
      state.collapse_to_tray) {
    state.tray_icon_shown = false;
    if (add_tray_icon(state)) {
      state.tray_icon_shown = true;
    } else {
      ShowWindow(window, SW_SHOW);
    }
    result = 0;
    return true;
  }
  return false;
}

void on_dpi_changed(State& state, LPARAM l) {
  presentation::set_window_rect(launcher(state), *reinterpret_cast<const RECT*>(l));
  presentation::apply_font_to_owned_tree(launcher(state),
                                         presentation::ui_font_for_window(launcher(state)));
  layout_launcher(state);
  presentation::invalidate_owner_tree(launcher(state));
}

}  // namespace

State* current_state() { return current; }

HWND control(const State& state, int id) { return GetDlgItem(launcher(state), id); }

bool set_menu_item_checked(HMENU menu, UINT id, bool checked) {
  if (menu == nullptr) return false;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_SUBMENU | MIIM_ID;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    if (info.wID == id && info.hSubMenu == nullptr) {
      CheckMenuItem(menu, static_cast<UINT>(i),
                    MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
      return true;
    }
    if (info.hSubMenu != nullptr && set_menu_item_checked(info.hSubMenu, id, checked)) return true;
  }
  return false;
}

SIZE adjust_window_rect_for_dpi(HWND window, int client_width, int client_height, DWORD style,
                                DWORD ex_style, bool has_menu) {
  UINT dpi = window != nullptr ? presentation::window_dpi(window) : 0;
  if (window == nullptr) {
    HDC screen = GetDC(nullptr);
    const int pixels = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    dpi = pixels < 1 ? 96 : static_cast<UINT>(pixels);
  }
  RECT rect{0, 0, std::max(1, MulDiv(client_width, static_cast<int>(dpi), 96)),
            std::max(1, MulDiv(client_height, static_cast<int>(dpi), 96))};
  using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const AdjustForDpiFn adjust = reinterpret_cast<AdjustForDpiFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (adjust != nullptr) {
    adjust(&rect, style, has_menu ? TRUE : FALSE, ex_style, dpi);
  } else {
    AdjustWindowRectEx(&rect, style, has_menu ? TRUE : FALSE, ex_style);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

SIZE launcher_minimum_size(HWND window, bool external_report_mode) {
  return adjust_window_rect_for_dpi(window, kLauncherClientWidth,
                                    launcher_minimum_client_height(external_report_mode),
                                    kLauncherStyle, 0, true);
}

SIZE launcher_initial_window_size(HWND window, bool external_report_mode) {
  (void)window;  // there is no window yet: the screen's DPI decides
  return launcher_minimum_size(nullptr, external_report_mode);
}

void set_src_creation_running(State& state, bool running) {
  state.src_creation.running = running;
  for (int id : {kStartButtonId, kAddButtonId, kEditButtonId, kDeleteButtonId, kCreateSrcButtonId,
                 kExclusiveCheckId}) {
    EnableWindow(GetDlgItem(launcher(state), id), running ? FALSE : TRUE);
  }
  if (!running) update_launcher_hint(state);
}

void start_src_creation_job(State& state) {
  SrcCreationJob& job = state.src_creation;
  if (job.running) return;
  const LRESULT row = SendMessageW(control(state, kBaseListId), LB_GETCURSEL, 0, 0);
  if (row < 0 || static_cast<size_t>(row) >= state.bases.size()) return;
  const std::u16string path = state.bases[static_cast<size_t>(row)].path;
  HWND window = launcher(state);
  const SrcStateCheck check = check_database_src_state(path);
  if (!check.can_create) {
    SetDlgItemTextW(window, kSrcStatusId, wide(check.message).c_str());
    EnableWindow(GetDlgItem(window, kCreateSrcButtonId), FALSE);
    return;
  }
  if (job.worker.joinable()) job.worker.join();
  job.base_path = path;
  job.cancel = std::make_shared<std::atomic<bool>>(false);
  set_src_creation_running(state, true);
  SetDlgItemTextW(window, kSrcStatusId,
                  state.extract_mxl_as_is ? L"Создание Src: MXL без преобразования…"
                                          : L"Создание и проверка Src…");
  if (SetTimer(window, kSrcCreationTimer, 100, nullptr) == 0) {
    job.cancel.reset();
    set_src_creation_running(state, false);
    SetDlgItemTextW(window, kSrcStatusId, L"Не удалось создать контроллер завершения Src.");
    return;
  }
  const bool extract = state.extract_mxl_as_is;
  job.worker = std::thread([&job, window, path, cancel = job.cancel, extract] {
    hand_over_src_creation_result(
        job, window,
        std::make_unique<SrcCreationResult>(create_src_from_md(path, *cancel, extract)));
  });
}

void hand_over_src_creation_result(SrcCreationJob& job, HWND window,
                                   std::unique_ptr<SrcCreationResult> result) {
  std::lock_guard lock(job.mutex);
  if (PostMessageW(window, kSrcCreationPollMessage, 0, 0) == 0) {
    result->text += u" Уведомление о результате не доставлено.";
  }
  job.result = std::move(result);
}

void show_runtime_shell(State& state) {
  if (!state.external_report_mode && shell(state) == nullptr) create_runtime_shell(state);
  HWND target = shell(state) != nullptr ? shell(state) : launcher(state);
  ShowWindow(target, SW_RESTORE);
  SetForegroundWindow(target);
}

void layout_launcher(State& state) {
  HWND window = launcher(state);
  RECT client{};
  GetClientRect(window, &client);
  const UINT dpi = presentation::window_dpi(window);
  const LauncherLayout l =
      compute_launcher_layout(dpi, state.external_report_mode, client.right, client.bottom);
  auto s = [dpi](int v) { return scale_for_dpi(v, dpi); };
  const SIZE label =
      presentation::measure_text(window, presentation::ui_font_for_window(window),
                                 L"Информационная база:", 10000, DT_SINGLELINE | DT_NOPREFIX);
  const int label_width = label.cx + s(6);
  place(window, kBaseLabelId, l.margin, l.margin, label_width, l.row_height);
  place(window, kHintLineId, l.margin + label_width, l.margin,
        client.right - 2 * l.margin - label_width, l.row_height);
  place(window, kBaseListId, l.margin, l.top, l.list_width, client.bottom - l.top - l.margin);
  const int x = l.right_x;
  const int w = l.column_width;
  int y = l.top;
  place(window, kStartButtonId, x, y, w, l.button_height);
  y += l.button_height + s(8);
  for (int id : {kFastRuntimeCheckId, kDiagnosticCheckId, kExclusiveCheckId}) {
    place(window, id, x, y, w, l.edit_height);
    y += l.edit_height + s(6);
  }
  y += s(18) - s(6);
  place(window, kListLabelId, x, y, w, l.row_height);
  y += l.row_height + s(6);
  const int third = (w - 2 * l.button_gap) / 3;
  place(window, kAddButtonId, x, y, third, l.button_height);
  place(window, kEditButtonId, x + third + l.button_gap, y, third, l.button_height);
  const int last_x = x + 2 * (third + l.button_gap);
  place(window, kDeleteButtonId, last_x, y, x + w - last_x, l.button_height);
  y += l.button_height + s(18);
  place(window, kSrcLabelId, x, y, w, l.row_height);
  y += l.row_height + s(6);
  place(window, kForceMdCheckId, x, y, w, l.edit_height);
  y += l.edit_height + s(8);
  place(window, kCreateSrcButtonId, x, y, w, l.button_height);
  y += l.button_height + s(8);
  place(window, kSrcStatusId, x, y, w, l.status_height);
  if (state.external_report_mode) {
    y += l.status_height + s(12);
    place(window, kCollapseToTrayCheckId, x, y, w, l.external_height);
    y += l.external_height + s(6);
    place(window, kKeepAuthorizationCheckId, x, y, w, l.external_height);
  }
  place(window, kExitButtonId, x, client.bottom - l.margin - l.button_height, w, l.button_height);
}

void update_launcher_hint(State& state) {
  HWND window = launcher(state);
  const LRESULT row = SendMessageW(control(state, kBaseListId), LB_GETCURSEL, 0, 0);
  const bool valid = row >= 0 && static_cast<size_t>(row) < state.bases.size();
  const bool idle = !state.src_creation.running;
  EnableWindow(GetDlgItem(window, kStartButtonId),
               idle && (valid || state.external_session_authorized));
  EnableWindow(GetDlgItem(window, kEditButtonId), valid && idle);
  EnableWindow(GetDlgItem(window, kDeleteButtonId), valid && idle);
  if (!valid) {
    SetDlgItemTextW(window, kHintLineId, L"");
    SetDlgItemTextW(window, kSrcStatusId, L"Выберите информационную базу.");
    EnableWindow(GetDlgItem(window, kCreateSrcButtonId), FALSE);
    return;
  }
  const BaseEntry& entry = state.bases[static_cast<size_t>(row)];
  SetDlgItemTextW(window, kHintLineId, wide(entry.path).c_str());
  const SrcStateCheck check = check_database_src_state(entry.path);
  const SrcCreationJob& job = state.src_creation;
  const auto stored = job.results.find(entry.path);
  std::u16string status = check.message;
  if (job.running && equal_ignoring_case(job.base_path, entry.path)) {
    status = u"Создание и проверка Src…";
  } else if (stored != job.results.end()) {
    status = stored->second;
  }
  SetDlgItemTextW(window, kSrcStatusId, wide(status).c_str());
  EnableWindow(GetDlgItem(window, kCreateSrcButtonId), check.can_create && idle);
}

LRESULT CALLBACK launcher_window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  // A close while a dialog is open cancels the dialogs first and closes the launcher after them.
  if (presentation::defer_close_during_modal_scope(window, message, true)) return 0;
  if (message == WM_GETMINMAXINFO && current != nullptr) {
    const SIZE minimum = launcher_minimum_size(window, current->external_report_mode);
    auto* info = reinterpret_cast<MINMAXINFO*>(l);
    info->ptMinTrackSize.x = minimum.cx;
    info->ptMinTrackSize.y = minimum.cy;
    return 0;
  }
  if (message == WM_ERASEBKGND || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)) {
    const auto [result, handled] = paint_control_background(message, w, l);
    if (handled) return result;
  }
  if (current != nullptr) {
    LRESULT result = 0;
    if (preprocess(*current, window, message, w, result)) return result;
  }
  switch (message) {
    case WM_CREATE:
      on_create(window, *reinterpret_cast<const CREATESTRUCTW*>(l));
      return 0;
    case WM_SIZE:
      if (current != nullptr) {
        layout_launcher(*current);
        if (w == SIZE_MINIMIZED && current->tray_icon_shown) ShowWindow(window, SW_HIDE);
      }
      break;
    case WM_DPICHANGED:
      if (current != nullptr) on_dpi_changed(*current, l);
      return 0;
    case WM_COMMAND: {
      if (current == nullptr) return 0;
      if (run_operating_mode_command(*current, window, LOWORD(w))) return 0;
      const auto& table = command_table();
      const auto it = table.find(LOWORD(w));
      if (it != table.end()) it->second(*current, w);
      return 0;
    }
    case WM_TIMER:
      if (current != nullptr) on_timer(*current, w);
      return 0;
    case kOpenPendingReportsMessage:
      if (current != nullptr) open_pending_external_reports(*current);
      return 0;
    case kTrayIconMessage:
      if (current != nullptr) on_tray_icon(*current, l);
      return 0;
    case kLastRuntimeWindowClosedMessage:
      if (current != nullptr) on_last_runtime_window_closed(*current);
      return 0;
    case kShowBaseListMessage:
      if (current != nullptr) {
        HWND owner = shell(*current) != nullptr ? shell(*current) : window;
        run_association_check_prompt(*current, owner);
      }
      return 0;
    case kSrcCreationPollMessage:
      if (current != nullptr) take_src_creation_result(*current);
      return 0;
    case kEnterSelectedBaseMessage:
      if (current != nullptr) on_enter_selected_base(*current);
      return 0;
    case WM_QUERYENDSESSION:
      if (current != nullptr && current->external_session_authorized) return 1;
      break;
    case WM_ENDSESSION:
      if (current != nullptr) on_end_session(*current, w);
      return 0;
    case WM_CLOSE:
      if (current != nullptr) {
        on_close(*current);
        return 0;
      }
      break;
    case WM_DESTROY:
      if (current != nullptr) on_destroy(*current);
      return 0;
    case WM_NCDESTROY:
      if (current != nullptr) current->launcher_window = nullptr;
      current = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace pelmora77
