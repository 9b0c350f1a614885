// The settings commands shared by the launcher and the runtime shell, and the shell's routing of
// its own settings commands.
#include "app/shell/win32/settings_commands.h"

#include "app/launcher/state/user_registry.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/presentation/interface_language.h"
#include "app/presentation/win32/modal_scope.h"
#include "app/shell/command_dispatch_plan.h"
#include "app/shell/menu_plan.h"
#include "app/shell/settings_toggles.h"
#include "app/shell/win32/external_message_log.h"
#include "app/shell/win32/operation_notice_reports.h"
#include "app/shell/win32/shell_menus.h"

namespace pelmora77 {

// The operating-mode commands (app/launcher/state/win32/operating_mode_menu.h, whose id constant
// the menu plan's command ids repeat, so the header is not included beside it).
bool run_operating_mode_command(State& state, HWND window, UINT id);

namespace {

constexpr char16_t kSettingsCaptionText[] = u"Pelmora: настройки";

std::wstring settings_wide(const std::u16string& text) { return {text.begin(), text.end()}; }

HWND live(void* handle) {
  HWND window = static_cast<HWND>(handle);
  return window != nullptr && IsWindow(window) ? window : nullptr;
}

// The check mark of the command in the launcher's and then the shell's menu.
void check_in_session_menus(const State& state, UINT id, bool checked) {
  for (void* handle : {state.launcher_window, state.shell_window}) {
    HWND window = live(handle);
    if (window == nullptr) continue;
    set_menu_item_checked(GetMenu(window), id, checked);
    DrawMenuBar(window);
  }
}

bool run_toggle(State& state, HWND owner, SettingsToggle toggle, UINT id) {
  const SettingsToggleOutcome outcome = apply_settings_toggle(state, user_registry(), toggle);
  if (!outcome.saved) {
    presentation::show_message_box(owner, settings_wide(settings_toggle_failure_text(toggle)),
                                   settings_wide(kSettingsCaptionText).c_str(),
                                   MB_OK | MB_ICONERROR);
    return false;
  }
  check_in_session_menus(state, id, outcome.value);
  return true;
}

// The menu item's text before its tab, as a notice names the operation.
std::u16string command_caption(HWND window, int id) {
  wchar_t text[256] = {};
  GetMenuStringW(GetMenu(window), static_cast<UINT>(id), text, 256, MF_BYCOMMAND);
  const std::u16string caption(text, text + lstrlenW(text));
  return std::u16string(menu_text_before_tab(caption));
}

void rebuild_shell_menu(State& state, HWND shell) {
  HMENU previous = GetMenu(shell);
  SetMenu(shell, build_menu_bar(state));
  DrawMenuBar(shell);
  if (previous != nullptr) DestroyMenu(previous);
}

}  // namespace

void toggle_check_src_md(State& state, HWND owner) {
  if (!run_toggle(state, owner, SettingsToggle::check_src_md, kCheckSrcMdCommand)) return;
  if (live(state.shell_window) != nullptr)
    append_shell_message(state, check_src_md_switched_text(state.check_src_md));
}

void toggle_business_code_control(State& state, HWND owner) {
  run_toggle(state, owner, SettingsToggle::business_code_control, kBusinessCodeControlCommand);
}

bool append_localized_menu_item(HMENU menu, UINT flags, UINT_PTR id_or_submenu,
                                const std::u16string& text) {
  const std::wstring translated = settings_wide(presentation::localized_ui_text(text));
  return AppendMenuW(menu, flags, id_or_submenu, translated.c_str()) != FALSE;
}

void append_language_menu(HMENU menu) {
  HMENU languages = CreatePopupMenu();
  if (languages == nullptr) return;
  const int current = presentation::current_ui_language();
  const auto check = [](bool on) { return static_cast<UINT>(MF_STRING | (on ? MF_CHECKED : 0)); };
  append_localized_menu_item(languages, check(current == presentation::kUiLanguageRussian),
                             kRussianCommand, u"Русский");
  append_localized_menu_item(languages, check(current == presentation::kUiLanguageEnglish),
                             kEnglishCommand, u"Английский");
  append_localized_menu_item(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(languages), u"Язык");
}

bool change_interface_language(HWND owner, bool english) {
  uint32_t error = 0;
  const bool saved = presentation::save_ui_language(
      english ? presentation::kUiLanguageEnglish : presentation::kUiLanguageRussian, &error);
  // Translated after the save, so that the confirmation speaks the new language.
  const std::u16string text =
      saved ? u"Язык интерфейса изменён. Новые окна и сообщения уже используют выбранный язык."
            : u"Не удалось сохранить язык интерфейса.";
  presentation::show_message_box(
      owner, settings_wide(presentation::localized_ui_text(text)),
      settings_wide(presentation::localized_ui_text(kSettingsCaptionText)).c_str(),
      MB_OK | (saved ? MB_ICONINFORMATION : MB_ICONERROR));
  return saved;
}

bool run_shell_settings_command(State& state, HWND shell, int id) {
  switch (id) {
    case kCheckSrcMdCommand:
      toggle_check_src_md(state, shell);
      return true;
    case kBusinessCodeControlCommand:
      toggle_business_code_control(state, shell);
      return true;
    case kNotWorkingCommand:
      show_not_yet_working_list(state, shell);
      return true;
    case kRussianCommand:
    case kEnglishCommand: {
      const bool english = id == kEnglishCommand;
      if (!change_interface_language(shell, english)) return true;
      // The shell's menu is built anew in the new language; the launcher keeps its texts and
      // only moves its marks.
      rebuild_shell_menu(state, shell);
      if (HWND launcher = live(state.launcher_window)) {
        set_menu_item_checked(GetMenu(launcher), kRussianCommand, !english);
        set_menu_item_checked(GetMenu(launcher), kEnglishCommand, english);
        DrawMenuBar(launcher);
      }
      return true;
    }
    default:
      break;
  }
  if (run_operating_mode_command(state, shell, static_cast<UINT>(id))) {
    rebuild_shell_menu(state, shell);
    return true;
  }
  // The dialogs and windows of the runtime's other settings come with their own work; until
  // then the command is reported once and listed under "Пока не работают".
  if (id >= 45000 && id < 46000) {
    std::u16string caption = command_caption(shell, id);
    if (caption.empty()) {
      const std::string number = std::to_string(id);
      caption = u"Команда " + std::u16string(number.begin(), number.end());
    }
    report_operation_notice(state, caption, kNotWorkingYet);
    return true;
  }
  return false;
}

}  // namespace pelmora77
