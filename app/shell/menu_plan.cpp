// The merge of the configuration's menus with the runtime's own menus, as a plan of items.
#include "app/shell/menu_plan.h"

#include "app/launcher/state/application_state.h"
#include "app/launcher/state/operating_mode.h"
#include "app/presentation/interface_language.h"
#include "app/shell/interface_commands.h"

namespace pelmora77 {

namespace {

using interface_layout::MenuEntry;

MenuItem command_item(std::u16string text, int32_t id, bool grayed = false, bool checked = false) {
  MenuItem item;
  item.type = MenuItem::Type::command;
  item.text = std::move(text);
  item.id = id;
  item.grayed = grayed;
  item.checked = checked;
  return item;
}

MenuItem separator_item() {
  MenuItem item;
  item.type = MenuItem::Type::separator;
  return item;
}

MenuItem popup_item(std::u16string text) {
  MenuItem item;
  item.type = MenuItem::Type::popup;
  item.text = std::move(text);
  return item;
}

// Item texts of the runtime pass through the interface language.
std::u16string localized(std::u16string_view text, const MenuEnvironment& environment) {
  return presentation::localized_ui_text(text, environment.interface_language);
}

MenuItem localized_item(std::u16string_view text, int32_t id, const MenuEnvironment& environment,
                        bool grayed = false, bool checked = false) {
  return command_item(localized(text, environment), id, grayed, checked);
}

const std::vector<MenuEntry>& menu_of(const State& state) { return state.user_layout.layout.menu; }

MenuItem operating_mode_menu(const MenuEnvironment& environment) {
  MenuItem popup = popup_item(localized(u"Режим работы", environment));
  for (int mode = 0; mode < kOperatingModeCount; ++mode) {
    MenuItem item = command_item(localized(operating_mode_display_name(mode), environment),
                                 kFirstOperatingModeCommand + mode, mode == kArchitectMode,
                                 mode == environment.operating_mode);
    item.radio = true;
    popup.children.push_back(std::move(item));
  }
  return popup;
}

MenuItem language_menu(const MenuEnvironment& environment) {
  MenuItem popup = popup_item(localized(u"Язык", environment));
  popup.children.push_back(localized_item(u"Русский", kRussianCommand, environment, false,
                                          environment.interface_language == 0));
  popup.children.push_back(localized_item(u"Английский", kEnglishCommand, environment, false,
                                          environment.interface_language == 1));
  return popup;
}

MenuItem differences_menu(const MenuEnvironment& environment) {
  MenuItem popup = popup_item(localized(u"Отличия от 1Zu7", environment));
  popup.children.push_back(
      localized_item(u"Внешние компоненты", kExternalComponentsCommand, environment));
  return popup;
}

MenuItem marked_deletion_item(const MenuEnvironment& environment) {
  return localized_item(u"Удаление помеченных объектов…", kMarkedDeletionCommand, environment,
                        !environment.marked_deletion_available);
}

// The runtime's items that a configuration "Настройка" receives after its own.
void extend_configuration_settings(const State& state, MenuItem& popup,
                                   const MenuEnvironment& environment) {
  auto& items = popup.children;
  items.push_back(separator_item());
  items.push_back(operating_mode_menu(environment));
  items.push_back(localized_item(u"Параметры системы…", kSystemParametersCommand, environment));
  items.push_back(localized_item(u"Настройка AI…", kAiSettingsCommand, environment,
                                 environment.operating_mode == 0));
  items.push_back(localized_item(u"Пока не работают", kNotWorkingCommand, environment));
  items.push_back(differences_menu(environment));
  items.push_back(localized_item(u"Диагностический контур", kDiagnosticContourCommand, environment,
                                 false, state.diagnostic_contour));
  items.push_back(localized_item(u"Включить контроль бизнес-кода", kBusinessCodeControlCommand,
                                 environment, false, state.business_code_control));
  items.push_back(
      localized_item(u"Период бухгалтерских итогов…", kTotalsPeriodCommand, environment));
  items.push_back(localized_item(u"Управление бухгалтерскими итогами…", kTotalsManagementCommand,
                                 environment, !environment.totals_management_available));
  items.push_back(marked_deletion_item(environment));
}

bool is_shown_top_level(const MenuEntry& entry) {
  return entry.parent == 0 && entry.submenu && entry.visible;
}

void append_navigator_menus(State& state, MenuPlan& bar) {
  struct NavigatorMenu {
    const char16_t* caption;
    std::vector<std::u16string> kinds;
    const char16_t* action;
  };
  const NavigatorMenu menus[] = {
      {u"Справочники", {u"catalog"}, u"Открыть"},
      {u"Документы", {u"document"}, u"Ввести"},
      {u"Журналы", {u"journal"}, u"Открыть"},
      {u"Отчеты", {u"report", u"processing"}, u"Открыть"},
  };
  for (const NavigatorMenu& menu : menus) {
    MenuItem popup = popup_item(menu.caption);
    for (size_t i = 0; i < state.navigator_entries.size(); ++i) {
      const NavigatorEntry& entry = state.navigator_entries[i];
      bool kind_matches = false;
      for (const std::u16string& kind : menu.kinds)
        kind_matches = kind_matches || entry.kind == kind;
      if (!kind_matches || entry.action != menu.action) continue;
      const InterfaceCommandBinding* binding = bind_navigator_command(state, i);
      popup.children.push_back(command_item(entry.caption, binding ? binding->id : 0,
                                            binding == nullptr || !binding->enabled));
    }
    if (!popup.children.empty()) bar.push_back(std::move(popup));
  }
}

MenuItem* first_popup_named(MenuPlan& bar, std::u16string_view caption) {
  for (MenuItem& item : bar) {
    if (item.type == MenuItem::Type::popup && item.text == caption) return &item;
  }
  return nullptr;
}

}  // namespace

std::u16string_view menu_text_before_tab(std::u16string_view text) {
  return text.substr(0, text.find(u'\t'));
}

std::u16string fixed_menu_caption(std::u16string_view caption) {
  if (caption == u"__ZuFixName_File__") return u"Файл";
  if (caption == u"__ZuFixName_Oper__") return u"Операции";
  if (caption == u"__ZuFixName_Service__") return u"Сервис";
  if (caption == u"__ZuFixName_Help__") return u"Помощь";
  return std::u16string(caption);
}

std::vector<uint32_t> top_level_menus(const State& state) {
  std::vector<uint32_t> indexes;
  const auto& menu = menu_of(state);
  for (uint32_t i = 1; i < menu.size(); ++i) {
    if (is_shown_top_level(menu[i])) indexes.push_back(i);
  }
  return indexes;
}

std::pair<uint32_t, bool> find_top_menu(const State& state, std::u16string_view caption) {
  for (uint32_t index : top_level_menus(state)) {
    if (fixed_menu_caption(menu_of(state)[index].caption) == caption) return {index, true};
  }
  return {0, false};
}

bool append_interface_menu_items(State& state, MenuItem& popup, uint32_t parent,
                                 const MenuEnvironment& environment) {
  const auto& menu = menu_of(state);
  if (menu.size() < 2) return false;
  bool appended = false;
  bool separator_pending = false;
  const auto append = [&](MenuItem item) {
    if (separator_pending) popup.children.push_back(separator_item());
    separator_pending = false;
    popup.children.push_back(std::move(item));
    appended = true;
  };
  for (uint32_t i = 1; i < menu.size(); ++i) {
    const MenuEntry& entry = menu[i];
    if (entry.parent != parent || !entry.visible) continue;
    if (entry.separator) {
      separator_pending = appended;
      continue;
    }
    if (entry.submenu) {
      MenuItem child = popup_item(fixed_menu_caption(entry.caption));
      if (append_interface_menu_items(state, child, i, environment)) append(std::move(child));
      continue;
    }
    const interface_layout::InterfaceCommand* command =
        interface_layout::find_command(state.user_layout.layout, entry.command);
    if (command != nullptr && !command->visible) continue;
    const InterfaceCommandBinding* binding = bind_interface_command(state, entry.command);
    MenuItem item = command_item(entry.caption, binding ? binding->id : 0,
                                 binding == nullptr || !binding->enabled);
    if (binding != nullptr) item.picture_command = entry.command;
    append(std::move(item));
  }
  return appended;
}

bool append_interface_top_menu(State& state, MenuPlan& bar, uint32_t index,
                               const MenuEnvironment& environment) {
  if (index >= menu_of(state).size()) return false;
  MenuItem popup = popup_item(fixed_menu_caption(menu_of(state)[index].caption));
  if (!append_interface_menu_items(state, popup, index, environment)) return false;
  if (popup.text == u"Настройка") extend_configuration_settings(state, popup, environment);
  if (popup.text == u"Операции") extend_operations_menu(state, popup);
  bar.push_back(std::move(popup));
  return true;
}

bool append_configuration_menus_named(State& state, MenuPlan& bar, std::u16string_view caption,
                                      const MenuEnvironment& environment) {
  bool appended = false;
  for (uint32_t index : top_level_menus(state)) {
    if (fixed_menu_caption(menu_of(state)[index].caption) != caption) continue;
    appended = append_interface_top_menu(state, bar, index, environment) || appended;
  }
  return appended;
}

void ensure_journal_menu_item(const State& state, MenuItem& popup, std::u16string_view text,
                              int32_t id, bool posting) {
  const bool available = accounting_journal_available(state, posting);
  const std::u16string_view wanted = menu_text_before_tab(text);
  for (MenuItem& item : popup.children) {
    if (item.type == MenuItem::Type::popup || item.type == MenuItem::Type::separator) continue;
    if (item.id != id && fixed_menu_caption(menu_text_before_tab(item.text)) != wanted) continue;
    item.text = std::u16string(text);
    item.id = id;
    item.grayed = !available;
    return;
  }
  popup.children.push_back(command_item(std::u16string(text), id, !available));
}

void extend_operations_menu(const State& state, MenuItem& popup) {
  ensure_journal_menu_item(state, popup, u"Журнал операций\tCtrl+F11", kOperationJournalCommand,
                           false);
  ensure_journal_menu_item(state, popup, u"Журнал проводок\tCtrl+F12", kPostingJournalCommand,
                           true);
  for (MenuItem& item : popup.children) {
    if (item.type == MenuItem::Type::popup || item.type == MenuItem::Type::separator) continue;
    if (item.id != kConstantsCommand &&
        fixed_menu_caption(menu_text_before_tab(item.text)) != u"Константы") {
      continue;
    }
    item = command_item(u"Константы", kConstantsCommand);
    return;
  }
  popup.children.push_back(command_item(u"Константы", kConstantsCommand));
}

MenuItem build_settings_menu_plan(bool check_src_md, bool business_code_control,
                                  bool extract_mxl_as_is, bool compact, const State& state,
                                  const MenuEnvironment& environment) {
  MenuItem popup = popup_item(localized(u"Настройка", environment));
  auto& items = popup.children;
  items.push_back(operating_mode_menu(environment));
  if (!compact) {
    items.push_back(localized_item(u"Параметры системы…", kSystemParametersCommand, environment));
    items.push_back(localized_item(u"Настройка AI…", kAiSettingsCommand, environment,
                                   environment.operating_mode == 0));
    items.push_back(localized_item(u"Пока не работают", kNotWorkingCommand, environment));
    items.push_back(differences_menu(environment));
    items.push_back(separator_item());
  }
  items.push_back(localized_item(u"Проверять соответствие Src и MD при открытии базы",
                                 kCheckSrcMdCommand, environment, false, check_src_md));
  if (!compact) {
    items.push_back(localized_item(u"Включить контроль бизнес-кода", kBusinessCodeControlCommand,
                                   environment, false, business_code_control));
  }
  items.push_back(localized_item(u"Извлекать MXL без преобразования", kExtractMxlCommand,
                                 environment, false, extract_mxl_as_is));
  items.push_back(separator_item());
  if (!compact) {
    MenuItem style = popup_item(localized(u"Интерфейс", environment));
    const char16_t* styles[] = {u"Классический", u"Современный", u"Интегрированный"};
    for (int32_t i = 0; i < 3; ++i) {
      MenuItem item = localized_item(styles[i], kClassicStyleCommand + i, environment, false,
                                     state.interface_style == i);
      item.radio = true;
      style.children.push_back(std::move(item));
    }
    style.children.push_back(separator_item());
    style.children.push_back(localized_item(u"Показывать подписи кнопок панелей",
                                            kToolbarLabelsCommand, environment, false,
                                            state.toolbar_labels));
    style.children.push_back(
        localized_item(u"Размер шрифта всех форм…", kFormFontSizeCommand, environment));
    items.push_back(std::move(style));
    items.push_back(separator_item());
  }
  items.push_back(language_menu(environment));
  return popup;
}

MenuPlan plan_menu_bar(State& state, const MenuEnvironment& environment) {
  if (state.navigator_entries.empty()) {
    state.navigator_entries = build_metadata_navigator_entries(state);
  }
  MenuPlan bar;

  const auto [file_index, has_file] = find_top_menu(state, u"Файл");
  if (!has_file || !append_interface_top_menu(state, bar, file_index, environment)) {
    MenuItem file = popup_item(u"Файл");
    file.children.push_back(command_item(u"Закрыть базу", kCloseBaseCommand));
    bar.push_back(std::move(file));
  }
  for (MenuItem& item : bar) {
    if (item.type != MenuItem::Type::popup) continue;
    item.children.insert(item.children.begin(),
                         {command_item(u"Открыть…", kOpenFileCommand), separator_item()});
    break;
  }

  const auto [operations_index, has_operations] = find_top_menu(state, u"Операции");
  if (!has_operations || !append_interface_top_menu(state, bar, operations_index, environment)) {
    MenuItem operations = popup_item(u"Операции");
    extend_operations_menu(state, operations);
    bar.push_back(std::move(operations));
  }

  for (uint32_t index : top_level_menus(state)) {
    const std::u16string caption = fixed_menu_caption(menu_of(state)[index].caption);
    if (caption == u"Файл" || caption == u"Операции" || caption == u"Сервис" ||
        caption == u"Настройка" || caption == u"Помощь") {
      continue;
    }
    append_interface_top_menu(state, bar, index, environment);
  }
  append_configuration_menus_named(state, bar, u"Сервис", environment);
  const bool own_settings = append_configuration_menus_named(state, bar, u"Настройка", environment);

  if (!state.user_layout.valid || menu_of(state).size() < 2) append_navigator_menus(state, bar);

  if (!own_settings) {
    MenuItem settings =
        build_settings_menu_plan(state.check_src_md, state.business_code_control,
                                 state.extract_mxl_as_is, false, state, environment);
    settings.children.push_back(separator_item());
    settings.children.push_back(
        localized_item(u"Период бухгалтерских итогов…", kTotalsPeriodCommand, environment));
    settings.children.push_back(localized_item(u"Управление бухгалтерскими итогами…",
                                               kTotalsManagementCommand, environment,
                                               !environment.totals_management_available));
    settings.children.push_back(marked_deletion_item(environment));
    bar.push_back(std::move(settings));
  } else if (MenuItem* settings = first_popup_named(bar, u"Настройка")) {
    settings->children.push_back(separator_item());
    settings->children.push_back(localized_item(u"Извлекать MXL без преобразования",
                                                kExtractMxlCommand, environment, false,
                                                state.extract_mxl_as_is));
    settings->children.push_back(language_menu(environment));
  }

  MenuItem windows = popup_item(u"Окна");
  windows.children.push_back(command_item(u"Каскадом", kCascadeCommand));
  windows.children.push_back(command_item(u"Мозаикой", kTileCommand));
  windows.children.push_back(command_item(u"Закрыть активное окно", kCloseActiveWindowCommand));
  bar.push_back(std::move(windows));

  const auto [help_index, has_help] = find_top_menu(state, u"Помощь");
  if (!has_help || !append_interface_top_menu(state, bar, help_index, environment)) {
    MenuItem help = popup_item(u"Помощь");
    help.children.push_back(command_item(u"О программе", kAboutCommand));
    bar.push_back(std::move(help));
  }
  return bar;
}

}  // namespace pelmora77
