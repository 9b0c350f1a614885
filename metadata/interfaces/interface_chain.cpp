// The section check of the interface texts and the layouts of subordinate interfaces.
#include "metadata/interfaces/interface_chain.h"

#include "metadata/interfaces/interface_streams.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

namespace pelmora77::interface_layout {

namespace {

bool begins_with(std::u16string_view line, std::u16string_view key) {
  return line.substr(0, key.size()) == key;
}

template <size_t N>
bool begins_with_any(std::u16string_view line, const std::array<std::u16string_view, N>& keys) {
  return std::any_of(keys.begin(), keys.end(),
                     [&](std::u16string_view key) { return begins_with(line, key); });
}

constexpr std::array<std::u16string_view, 13> kCommandsTextKeys = {
    u"Контейнер:",
    u"Тип:",
    u"ИмяИнтерфейса:",
    u"Родитель:",
    u"Описание:",
    u"ИспользоватьПриОтключеннойАвторизации:",
    u"ОтключитьМенюОперация:",
    u"Команда:",
    u"Hint:",
    u"Парам1:",
    u"Параметр:",
    u"HotKey:",
    u"Видимость:"};

bool commands_text_fits(const std::vector<std::u16string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::u16string& line = lines[i];
    if (is_command_id_line(line)) {
      if (i + 1 == lines.size() || lines[i + 1] != u"{") return false;
      continue;
    }
    if (line == u"{" || line == u"}" || begins_with_any(line, kCommandsTextKeys)) continue;
    return false;
  }
  return true;
}

bool menu_text_fits(const std::vector<std::u16string>& lines) {
  if (lines[0] != u"ГлавноеМеню:" || lines[1] != u"{" || lines.back() != u"}") return false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::u16string& line = lines[i];
    const bool last = i + 1 == lines.size();
    if (begins_with(line, u"Субменю:")) {
      if (last || lines[i + 1] != u"{") return false;
      continue;
    }
    if (begins_with(line, u"Элемент:")) {
      if (last) return false;
      const std::u16string& next = lines[i + 1];
      if (next == u"{" || next == u"}" || begins_with(next, u"Элемент:") ||
          begins_with(next, u"Субменю:")) {
        return false;
      }
      continue;
    }
    if (line == u"ГлавноеМеню:" || line == u"{" || line == u"}" ||
        begins_with(line, u"Видимость:") || begins_with(line, u"Разделитель:")) {
      continue;
    }
    // A command line belongs to the item line just before it.
    if (i == 0 || !begins_with(lines[i - 1], u"Элемент:")) return false;
  }
  return true;
}

bool panels_text_fits(const std::vector<std::u16string>& lines) {
  enum class Block { none, settings, list };
  Block expected = Block::none;
  Block current = Block::none;
  bool toolbar_seen = false;
  bool list_seen = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::u16string& line = lines[i];
    const bool opens_settings = begins_with(line, u"Панель:");
    const bool opens_list =
        line == u"Кнопки:" || line == u"КнопкиСПиктограммами:" || line == u"ТекстовыеКнопки:";
    if (opens_settings || opens_list) {
      toolbar_seen = toolbar_seen || opens_settings;
      list_seen = list_seen || opens_list;
      expected = opens_settings ? Block::settings : Block::list;
      if (i + 1 == lines.size() || lines[i + 1] != u"{") return false;
      continue;
    }
    if (line == u"{") {
      current = expected;
      expected = Block::none;
      continue;
    }
    if (line == u"}") {
      current = Block::none;
      continue;
    }
    if (current == Block::list) continue;
    if (current == Block::settings &&
        (begins_with(line, u"Расположение:") || begins_with(line, u"Видимость:") ||
         begins_with(line, u"СНовойСтроки:") || begins_with(line, u"Кнопок:"))) {
      continue;
    }
    return false;
  }
  return toolbar_seen || list_seen;
}

std::u16string wide_ascii(const char* text) {
  std::u16string wide;
  for (; *text != '\0'; ++text) wide.push_back(static_cast<unsigned char>(*text));
  return wide;
}

InterfaceLayout fail(InterfaceLayout layout, std::u16string error) {
  layout.has_menu = false;
  layout.error = std::move(error);
  return layout;
}

}  // namespace

int check_text_sections(const InterfaceSource& source) {
  const std::vector<std::u16string> commands = nonempty_trimmed_lines(source.commands_text);
  const std::vector<std::u16string> menu = nonempty_trimmed_lines(source.menu_text);
  const std::vector<std::u16string> panels = nonempty_trimmed_lines(source.panels_text);
  if (commands.empty()) return 1;
  if (menu.size() < 3) return 2;
  if (panels.empty()) return 3;
  if (!commands_text_fits(commands)) return 1;
  if (!menu_text_fits(menu)) return 2;
  if (!panels_text_fits(panels)) return 3;
  return 0;
}

InterfaceLayout make_failed_layout(std::u16string error) {
  InterfaceLayout layout;
  layout.error = std::move(error);
  return layout;
}

bool is_hex_command_key(std::u16string_view key) {
  if (key.empty() || key.size() > 8) return false;
  return std::all_of(key.begin(), key.end(), [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  });
}

InterfaceLayout read_interface_chain(const std::vector<InterfaceSource>& chain) {
  if (chain.empty()) return make_failed_layout(u"Цепочка интерфейсов пуста.");
  InterfaceLayout layout = read_interface_layout(chain[0]);
  if (!layout.has_menu) return layout;
  std::u16string current = layout.name.empty() ? chain[0].name : layout.name;

  for (size_t link = 1; link < chain.size(); ++link) {
    const InterfaceSource& element = chain[link];
    if (!element.has_commands || (!element.binary && !braces_balanced(element.commands_text))) {
      return fail(std::move(layout),
                  u"Команды подчинённого интерфейса отсутствуют или повреждены.");
    }
    InterfaceHeader header;
    try {
      header = read_interface_header(element);
    } catch (const std::exception& error) {
      return fail(std::move(layout), wide_ascii(error.what()));
    }
    if (!header.subordinate || header.parent != current || element.has_menu || element.has_panels ||
        element.has_bitmap) {
      return fail(std::move(layout), u"interface_parent_mismatch_or_child_layout_forbidden");
    }
    for (const CommandMask& mask : header.masks) {
      InterfaceCommand* masked = nullptr;
      size_t matches = 0;
      for (InterfaceCommand& command : layout.commands) {
        if (command.name == mask.command &&
            decode_line_breaks(command.parameter) == mask.parameter) {
          masked = &command;
          ++matches;
        }
      }
      if (matches != 1) {
        return fail(std::move(layout),
                    u"Маска подчинённого интерфейса ссылается на неизвестную команду.");
      }
      masked->visible = false;
      for (MenuEntry& entry : layout.menu) {
        if (!entry.submenu && !entry.separator && command_matches(*masked, entry.command)) {
          entry.visible = false;
        }
      }
      for (Toolbar& toolbar : layout.toolbars) {
        for (ToolbarButton& button : toolbar.buttons) {
          if (!button.separator && command_matches(*masked, button.command)) {
            button.visible = false;
          }
        }
      }
    }
    layout.disable_operations_menu = header.disable_operations_menu;
    layout.use_when_authorization_disabled = header.use_when_authorization_disabled;
    layout.name = header.name;
    layout.commands_location = element.commands_location;
    current = header.name;
  }
  return layout;
}

}  // namespace pelmora77::interface_layout
