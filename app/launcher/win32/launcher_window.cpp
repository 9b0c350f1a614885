#include "app/launcher/win32/launcher_window.h"

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <map>

#include "app/launcher/base_list.h"
#include "app/launcher/launcher_layout.h"
#include "app/launcher/src_state_check.h"
#include "app/launcher/user_registry.h"
#include "app/launcher/win32/control_colours.h"
#include "app/launcher/win32/operating_mode_menu.h"
#include "app/presentation/interface_language.h"
#include "app/presentation/win32/modal_scope.h"
#include "app/presentation/win32/native_controls.h"
#include "app/presentation/win32/paint_batch.h"
#include "app/presentation/win32/window_factory.h"

namespace pelmora77 {
namespace {

State* current = nullptr;

constexpr UINT kCheckSrcMdCommand = 45007;
constexpr UINT kUseMainWindowCommand = 45022;
constexpr UINT kRussianCommand = 45025;
constexpr UINT kEnglishCommand = 45026;
constexpr UINT kExtractMxlCommand = 45028;
constexpr UINT kOpenReportCommand = 1092;
constexpr UINT kRegisterFilesCommand = 1093;
constexpr UINT kCheckAssociationsCommand = 1095;
constexpr wchar_t kSettingsCaption[] = L"Pelmora: настройки";
constexpr std::u16string_view kPreferencesKey = u"Software\\Pelmora77\\Preferences";

std::wstring wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
std::wstring localized(const std::u16string& text) {
  return wide(presentation::localized_ui_text(text));
}

HWND launcher(const State& state) { return static_cast<HWND>(state.launcher_window); }

bool association_check_enabled() {
  const auto value = user_registry().read_dword(kPreferencesKey, u"CheckFileAssociations");
  return !value.has_value() || *value != 0;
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
  HMENU language = CreatePopupMenu();
  const int current_language = presentation::current_ui_language();
  AppendMenuW(language, check(current_language == 0), kRussianCommand,
              localized(u"Русский").c_str());
  AppendMenuW(language, check(current_language == 1), kEnglishCommand,
              localized(u"Английский").c_str());
  AppendMenuW(settings, MF_POPUP, reinterpret_cast<UINT_PTR>(language), localized(u"Язык").c_str());
  if (!state.external_report_mode) {
    AppendMenuW(settings, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(settings, check(state.use_main_window), kUseMainWindowCommand,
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
      {kExitButtonId, L"BUTTON", L"Выход", BS_PUSHBUTTON | WS_TABSTOP, 0},
  };
  HWND window = launcher(state);
  for (const ControlSpec& spec : specs) {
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
  SetMenu(window, build_menu(state));
  create_controls(state);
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

void change_interface_language(State& state, bool english) {
  uint32_t error = 0;
  const bool saved = presentation::save_ui_language(english ? 1 : 0, &error);
  HMENU menu = GetMenu(launcher(state));
  if (saved) {
    set_menu_item_checked(menu, kRussianCommand, !english);
    set_menu_item_checked(menu, kEnglishCommand, english);
    DrawMenuBar(launcher(state));
  }
  const std::u16string text =
      saved ? u"Язык интерфейса изменён. Новые окна и сообщения уже используют выбранный язык."
            : u"Не удалось сохранить язык интерфейса.";
  presentation::show_message_box(launcher(state), localized(text),
                                 localized(u"Pelmora: настройки").c_str(),
                                 MB_OK | (saved ? MB_ICONINFORMATION : MB_ICONERROR));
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

using CommandHandler = std::function<void(State&, WPARAM)>;

const std::map<UINT, CommandHandler>& command_table() {
  static const std::map<UINT, CommandHandler> table = {
      {kBaseListId,
       [](State& state, WPARAM w) {
         if (HIWORD(w) == LBN_SELCHANGE) update_launcher_hint(state);
         if (HIWORD(w) == LBN_DBLCLK) enter_selected_base(state);
       }},
      {kStartButtonId, [](State& state, WPARAM) { enter_selected_base(state); }},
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
      {kCreateSrcButtonId,
       [](State& state, WPARAM) { not_available(state, L"Создание Src из 1Zu7.MD"); }},
      {kOpenReportCommand,
       [](State& state, WPARAM) { not_available(state, L"Открытие внешних отчётов"); }},
      {kRegisterFilesCommand,
       [](State& state, WPARAM) { not_available(state, L"Регистрация ERT и MXL"); }},
      {kCheckAssociationsCommand,
       [](State& state, WPARAM) {
         const bool enabled = !association_check_enabled();
         const uint32_t error = user_registry().write_dword(
             kPreferencesKey, u"CheckFileAssociations", enabled ? 1 : 0);
         if (error != 0) {
           SetLastError(error);
           error_box(state, format_last_error_text(L"RegSetValueExW"),
                     L"Настройки регистрации файлов");
           return;
         }
         set_menu_item_checked(GetMenu(launcher(state)), kCheckAssociationsCommand, enabled);
         DrawMenuBar(launcher(state));
         if (enabled) PostMessageW(launcher(state), kShowBaseListMessage, 0, 0);
       }},
      {kCheckSrcMdCommand,
       [](State& state, WPARAM) {
         toggle_menu_setting(state, kCheckSrcMdCommand, u"CheckSrcMd", state.check_src_md,
                             L"Не удалось сохранить настройку проверки Src и MD.");
       }},
      {kExtractMxlCommand,
       [](State& state, WPARAM) {
         toggle_menu_setting(state, kExtractMxlCommand, u"ExtractMxlAsIs", state.extract_mxl_as_is,
                             L"Не удалось сохранить режим извлечения MXL.");
       }},
      {kUseMainWindowCommand,
       [](State& state, WPARAM) {
         if (!write_setting(u"UseMainWindow", !state.use_main_window)) {
           error_box(state, L"Не удалось сохранить настройку главного окна.", L"Настройки");
           return;
         }
         if (state.shell_window == nullptr) state.use_main_window = !state.use_main_window;
         set_menu_item_checked(GetMenu(launcher(state)), kUseMainWindowCommand,
                               state.use_main_window);
         DrawMenuBar(launcher(state));
       }},
      {kRussianCommand, [](State& state, WPARAM) { change_interface_language(state, false); }},
      {kEnglishCommand, [](State& state, WPARAM) { change_interface_language(state, true); }},
  };
  return table;
}

void on_close(State& state) {
  presentation::end_modal_scope(launcher(state), !state.session_ending);
  DestroyWindow(launcher(state));
}

void on_destroy(State& state) {
  save_window_placement(launcher(state), L"launcher.database-selection");
  PostQuitMessage(state.exit_code);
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
  place(window, kExitButtonId, x, client.bottom - l.margin - l.button_height, w, l.button_height);
}

void update_launcher_hint(State& state) {
  HWND window = launcher(state);
  const LRESULT row = SendMessageW(control(state, kBaseListId), LB_GETCURSEL, 0, 0);
  const bool valid = row >= 0 && static_cast<size_t>(row) < state.bases.size();
  EnableWindow(GetDlgItem(window, kStartButtonId), valid || state.external_session_authorized);
  EnableWindow(GetDlgItem(window, kEditButtonId), valid);
  EnableWindow(GetDlgItem(window, kDeleteButtonId), valid);
  if (!valid) {
    SetDlgItemTextW(window, kHintLineId, L"");
    SetDlgItemTextW(window, kSrcStatusId, L"Выберите информационную базу.");
    EnableWindow(GetDlgItem(window, kCreateSrcButtonId), FALSE);
    return;
  }
  const BaseEntry& entry = state.bases[static_cast<size_t>(row)];
  SetDlgItemTextW(window, kHintLineId, wide(entry.path).c_str());
  const SrcStateCheck check = check_database_src_state(entry.path);
  SetDlgItemTextW(window, kSrcStatusId, wide(check.message).c_str());
  EnableWindow(GetDlgItem(window, kCreateSrcButtonId), check.can_create);
}

LRESULT CALLBACK launcher_window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  // A close while a dialog is open cancels the dialogs first and closes the launcher after them.
  if (presentation::defer_close_during_modal_scope(window, message, true)) return 0;
  if (message == WM_GETMINMAXINFO && current != nullptr) {
    const LauncherLayout layout = compute_launcher_layout(presentation::window_dpi(window),
                                                          current->external_report_mode, 640, 0);
    const SIZE minimum = adjust_window_rect_for_dpi(nullptr, 640, 0, WS_OVERLAPPEDWINDOW, 0, true);
    auto* info = reinterpret_cast<MINMAXINFO*>(l);
    info->ptMinTrackSize.x = minimum.cx;
    info->ptMinTrackSize.y = minimum.cy + layout.required_height;
    return 0;
  }
  if (message == WM_ERASEBKGND || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)) {
    const auto [result, handled] = paint_control_background(message, w, l);
    if (handled) return result;
  }
  switch (message) {
    case WM_CREATE:
      on_create(window, *reinterpret_cast<const CREATESTRUCTW*>(l));
      return 0;
    case WM_SIZE:
      if (current != nullptr) layout_launcher(*current);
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
    case kShowBaseListMessage:
      // The association check prompt belongs to the file-association work; nothing to ask yet.
      return 0;
    case kEnterSelectedBaseMessage:
      if (current != nullptr && !enter_selected_base(*current) && current->api_own_session) {
        current->start_failed = true;
        if (current->failure_code.empty()) current->failure_code = "database-start-failed";
        ShowWindow(window, SW_HIDE);
      }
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
