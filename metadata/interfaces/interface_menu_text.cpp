// The readers of the main menu text and the toolbar text.
#include "metadata/interfaces/interface_menu_text.h"

#include "metadata/model/name_keys.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace pelmora77::interface_layout {

namespace {

constexpr std::u16string_view kSeparatorMark = u">----------<";

// What a block of the toolbar text holds.
enum class PanelBlock { none, toolbar, buttons, icons, texts };

uint32_t to_index(size_t index) { return static_cast<uint32_t>(index); }

}  // namespace

void read_menu_text(InterfaceLayout& layout, std::u16string_view text) {
  std::vector<MenuEntry>& menu = layout.menu;
  const size_t root = menu.size();
  menu.push_back(MenuEntry{u"", u"", kNoMenuParent, true, false, true});
  std::vector<uint32_t> parents{to_index(root)};
  constexpr size_t kNoSubmenu = SIZE_MAX;
  size_t pending_submenu = kNoSubmenu;  // a submenu whose "{" has not come yet
  std::u16string pending_caption;
  for (std::u16string_view raw : split_text_lines(text)) {
    std::u16string line = trim_whitespace(raw);
    if (line.empty() || line == u"ГлавноеМеню:") continue;
    if (line.starts_with(u"Разделитель:")) {
      menu.push_back(MenuEntry{u"", u"", parents.back(), false, true, true});
    } else if (line.starts_with(u"Субменю:")) {
      pending_submenu = menu.size();
      menu.push_back(
          MenuEntry{value_after_key(line, u"Субменю:"), u"", parents.back(), true, false, true});
    } else if (line.starts_with(u"Элемент:")) {
      pending_caption = value_after_key(line, u"Элемент:");
    } else if (line == u"{") {
      if (pending_submenu == kNoSubmenu) continue;
      parents.push_back(to_index(pending_submenu));
      pending_submenu = kNoSubmenu;
    } else if (line.starts_with(u"Видимость:")) {
      const bool visible = value_after_key(line, u"Видимость:") != u"Нет";
      if (pending_submenu != kNoSubmenu) {
        menu[pending_submenu].visible = visible;
      } else if (menu.size() > root + 1) {
        menu.back().visible = visible;
      }
    } else if (line == u"}") {
      if (parents.size() > 1) parents.pop_back();
    } else if (!pending_caption.empty()) {
      menu.push_back(MenuEntry{std::move(pending_caption), std::move(line), parents.back(), false,
                               false, true});
      pending_caption.clear();
    }
  }
  if (!pending_caption.empty()) {
    layout.diagnostics.push_back(
        {u"menu-item-missing-command", u"Пункт меню не содержит команды."});
  }
}

void read_panels_text(InterfaceLayout& layout, std::u16string_view text) {
  const size_t first_toolbar = layout.toolbars.size();
  PanelBlock pending = PanelBlock::none;
  PanelBlock current = PanelBlock::none;
  std::vector<uint32_t> counts;
  std::vector<std::u16string> button_lines;
  std::vector<std::u16string> icon_lines;
  for (std::u16string_view raw : split_text_lines(text)) {
    std::u16string line = trim_whitespace(raw);
    if (line.starts_with(u"Панель:")) {
      layout.toolbars.push_back(Toolbar{value_after_key(line, u"Панель:"), true, false, {}, {}});
      counts.push_back(0);
      pending = PanelBlock::toolbar;
    } else if (line == u"Кнопки:") {
      pending = PanelBlock::buttons;
    } else if (line == u"КнопкиСПиктограммами:") {
      pending = PanelBlock::icons;
    } else if (line == u"ТекстовыеКнопки:") {
      pending = PanelBlock::texts;
    } else if (line == u"{") {
      current = pending;
      pending = PanelBlock::none;
    } else if (line == u"}") {
      current = PanelBlock::none;
    } else if (current == PanelBlock::toolbar && !counts.empty()) {
      Toolbar& toolbar = layout.toolbars.back();
      if (line.starts_with(u"Видимость:")) {
        toolbar.visible = value_after_key(line, u"Видимость:") != u"Нет";
      } else if (line.starts_with(u"СНовойСтроки:")) {
        toolbar.new_row = value_after_key(line, u"СНовойСтроки:") == u"Да";
      } else if (line.starts_with(u"Кнопок:")) {
        try {
          counts.back() = application::parse_stoul32(value_after_key(line, u"Кнопок:"));
        } catch (const std::logic_error&) {
          layout.diagnostics.push_back({u"toolbar-count-invalid", line});
        }
      }
    } else if (current == PanelBlock::buttons) {
      button_lines.push_back(std::move(line));
    } else if (current == PanelBlock::icons) {
      icon_lines.push_back(std::move(line));
    }
  }
  layout.icon_commands = icon_lines;
  uint64_t total = 0;
  for (uint32_t count : counts) total += count;
  if (total != button_lines.size()) {
    layout.diagnostics.push_back(
        {u"toolbar-count-mismatch", u"Число кнопок не совпадает с заголовками панелей."});
    return;
  }
  size_t next_line = 0;
  for (size_t t = 0; t < counts.size(); ++t) {
    Toolbar& toolbar = layout.toolbars[first_toolbar + t];
    for (uint32_t b = 0; b < counts[t]; ++b) {
      std::u16string& command = button_lines[next_line++];
      const bool separator = command.size() >= kSeparatorMark.size() &&
                             command.find(kSeparatorMark) != std::u16string::npos;
      toolbar.buttons.push_back(ToolbarButton{std::move(command), separator, false, true});
    }
    for (const std::u16string& icon : icon_lines) {
      bool credited = false;
      for (ToolbarButton& button : toolbar.buttons) {
        if (button.separator || button.command != icon) continue;
        button.has_icon = true;
        credited = true;
      }
      if (credited) toolbar.icon_commands.push_back(icon);
    }
  }
}

}  // namespace pelmora77::interface_layout
