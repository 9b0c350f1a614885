// Decoding of one interface container and the three texts that render it. The menu and the
// toolbars are decoded while they are written, so a stream is read exactly once and the first
// fault found is the one reported.
#include "metadata/materializer/interfaces/interface_record.h"

#include <exception>
#include <set>
#include <utility>

#include "metadata/interfaces/toolbar_bitmap.h"
#include "metadata/md/materializer_failure.h"

namespace pelmora77::configuration_materializer {
namespace {

constexpr char16_t kCrLf[] = u"\r\n";
constexpr char16_t kSeparatorText[] = u">----------<";

// Lines joined with CR LF after each.
class LineWriter {
 public:
  void line(const std::u16string& text) {
    text_ += text;
    text_ += kCrLf;
  }
  std::u16string take() { return std::move(text_); }
  void append_without_end(const std::u16string& text) { text_ += text; }

 private:
  std::u16string text_;
};

std::u16string container_path(const InterfaceRecord& record) {
  return kInterfaceStorage + record.container;
}

int32_t read_i32(BinaryReader& reader) { return static_cast<int32_t>(reader.read_u32()); }

void read_commands(BinaryReader& reader, uint32_t count, InterfaceRecord& record) {
  std::set<uint32_t> ids;
  std::set<std::pair<std::u16string, std::u16string>> references;
  record.commands.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    InterfaceCommand command;
    command.id = reader.read_u32();
    command.param1 = reader.read_short_string();
    command.hint = reader.read_short_string();
    command.hotkey_modifiers = reader.read_u8();
    command.hotkey_key = reader.read_u16();
    command.command = reader.read_short_string();
    command.parameter = reader.read_short_string();
    if (command.command.empty()) {
      throw_failure(u"interface_commands_schema", record.name + u": empty command name.");
    }
    const bool id_repeated = !ids.insert(command.id).second;
    const bool reference_repeated = !references.emplace(command.command, command.parameter).second;
    if (id_repeated || reference_repeated) {
      throw_failure(u"interface_command_duplicate", container_path(record));
    }
    record.commands.push_back(std::move(command));
  }
}

void read_masks(BinaryReader& reader, uint32_t count, InterfaceRecord& record) {
  std::set<std::pair<std::u16string, std::u16string>> seen;
  record.masks.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    InterfaceMask mask;
    mask.mask_name = reader.read_short_string();
    mask.mask_value = reader.read_short_string();
    if (mask.mask_name.empty() || !seen.emplace(mask.mask_name, mask.mask_value).second) {
      throw_failure(u"interface_mask_duplicate", container_path(record));
    }
    record.masks.push_back(std::move(mask));
  }
}

std::vector<uint8_t> copy_of(std::span<const uint8_t> bytes) {
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

std::u16string hex_text(uint64_t value, int min_digits) {
  static constexpr char16_t digits[] = u"0123456789abcdef";
  std::u16string text;
  do {
    text.insert(text.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  while (static_cast<int>(text.size()) < min_digits) text.insert(text.begin(), u'0');
  return text;
}

std::u16string decimal_text(uint64_t value) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return text;
}

std::u16string require_line_value(const std::u16string& value) {
  if (value.find(kCrLf) != std::u16string::npos) {
    throw_failure(u"interface_multiline_value_unsupported",
                  u"A line-oriented interface value contains an unsupported newline.");
  }
  std::u16string line = value;
  for (char16_t& unit : line) {
    if (unit == u'\r' || unit == u'\n') unit = u' ';
  }
  return line;
}

std::u16string escape_line_feeds(const std::u16string& value) {
  std::u16string escaped;
  escaped.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    const char16_t unit = value[i];
    if (unit == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n') {
      escaped += u"~~";
      ++i;
    } else if (unit == u'\n') {
      escaped += u"~~";
    } else if (unit == u'\r') {
      escaped.push_back(u' ');
    } else {
      escaped.push_back(unit);
    }
  }
  return escaped;
}

std::u16string command_reference_text(const InterfaceCommand& command) {
  if (command.parameter.empty()) return command.command;
  return command.command + u":" + escape_line_feeds(command.parameter);
}

CommandsById index_commands_by_id(const std::vector<InterfaceCommand>& commands) {
  CommandsById by_id;
  for (const auto& command : commands) by_id.emplace(command.id, &command);
  return by_id;
}

std::u16string menu_command_text(const CommandsById& commands, uint32_t id) {
  if (id == 0) return kSeparatorText;
  const auto found = commands.find(id);
  if (found == commands.end()) return hex_text(id, 1);
  return command_reference_text(*found->second);
}

InterfaceRecord decode_interface_record(const StreamIndex& index, const ContainerEntry& entry) {
  InterfaceRecord record;
  record.name = entry.third;
  record.container = entry.name;
  if (entry.type == u"SubUsersInterfaceType") {
    record.subordinate = true;
  } else if (entry.type != u"UsersInterfaceType") {
    throw_failure(u"interface_type_unsupported",
                  u"Unsupported UserDef interface record type: " + entry.type);
  }

  const std::u16string base = container_path(record);
  const std::u16string commands_path = base + u"/Commands";
  BinaryReader reader(require_stream(index, commands_path), commands_path);
  if (reader.read_u32() != 8) {
    throw_failure(u"interface_commands_schema", record.name + u": unsupported Commands type.");
  }
  std::u16string first_text = reader.read_short_string();
  record.disable_operation_menu = reader.read_u32() != 0;
  record.use_when_authorization_disabled = reader.read_u32() != 0;
  if (record.subordinate) {
    record.parent = std::move(first_text);
    record.description = reader.read_short_string();
  } else {
    record.description = std::move(first_text);
  }
  const uint32_t count = reader.read_u32();
  const uint64_t least_entry_size = record.subordinate ? 2 : 11;
  if (count > reader.remaining() / least_entry_size) {
    throw_failure(u"interface_commands_schema",
                  record.name + u": command count exceeds the stream.");
  }
  if (record.subordinate) {
    read_masks(reader, count, record);
  } else {
    read_commands(reader, count, record);
  }
  if (reader.remaining() != 0) {
    throw_failure(u"interface_commands_tail", record.name + u": unsupported Commands tail.");
  }

  const std::u16string menu_path = base + u"/Page.1";
  const std::u16string panels_path = base + u"/Page.2";
  if (record.subordinate) {
    // A subordinate interface shows its parent's menu and toolbars; layouts of its own would be
    // silently ignored, so they are refused.
    if (lookup_stream_entry(index, menu_path) != nullptr ||
        lookup_stream_entry(index, panels_path) != nullptr) {
      throw_failure(u"child_layout_forbidden", base);
    }
    return record;
  }
  record.menu_bytes = copy_of(require_stream(index, menu_path));
  record.panels_bytes = copy_of(require_stream(index, panels_path));
  return record;
}

std::u16string render_interface_commands(const InterfaceRecord& record) {
  LineWriter out;
  out.line(u"Контейнер: " + record.container);
  out.line(record.subordinate ? u"Тип: Подчинённый" : u"Тип: Основной");
  out.line(u"ИмяИнтерфейса: " + record.name);
  if (record.subordinate) out.line(u"Родитель: " + record.parent);
  if (!record.description.empty()) {
    out.line(u"Описание: " + require_line_value(record.description));
  }
  if (record.disable_operation_menu) out.line(u"ОтключитьМенюОперация: Да");
  if (record.use_when_authorization_disabled) {
    out.line(u"ИспользоватьПриОтключеннойАвторизации: Да");
  }
  out.line(u"{");
  if (record.subordinate) {
    for (const auto& mask : record.masks) {
      out.line(u"\t" + mask.mask_name + u": " + escape_line_feeds(mask.mask_value));
    }
  } else {
    for (const auto& command : record.commands) {
      out.line(u"\t" + hex_text(command.id, 8) + u":");
      out.line(u"\t{");
      if (!command.param1.empty()) out.line(u"\t\tПарам1: " + require_line_value(command.param1));
      if (!command.hint.empty()) out.line(u"\t\tHint: " + require_line_value(command.hint));
      if (command.hotkey_key != 0) {
        out.line(u"\t\tHotKey: " + hex_text(command.hotkey_modifiers, 2) + u":" +
                 hex_text(command.hotkey_key, 4));
      }
      out.line(u"\t\tКоманда: " + require_line_value(command.command));
      if (!command.parameter.empty()) {
        out.line(u"\t\tПараметр: " + escape_line_feeds(command.parameter));
      }
      out.line(u"\t}");
    }
  }
  out.append_without_end(u"}");
  return out.take();
}

std::u16string render_interface_menu(const InterfaceRecord& record) {
  struct OpenGroup {
    uint64_t children_left;
    size_t depth;
    std::u16string closing_line;
  };
  const CommandsById commands = index_commands_by_id(record.commands);
  BinaryReader reader(record.menu_bytes, record.name + u"/Page.1");
  LineWriter out;
  std::vector<OpenGroup> groups;
  groups.push_back({1, 0, u""});
  const auto open_group = [&](size_t depth, std::u16string closing_line) {
    const uint32_t count = reader.read_u32();
    if (count > reader.remaining() / 4) {
      throw_failure(u"interface_menu_count", u"Menu item count exceeds the stream.");
    }
    groups.push_back({count, depth, std::move(closing_line)});
  };
  while (!groups.empty()) {
    OpenGroup& top = groups.back();
    if (top.children_left == 0) {
      // The outermost group stands for the stream itself and has no line of its own.
      if (!top.closing_line.empty()) out.line(top.closing_line);
      groups.pop_back();
      continue;
    }
    --top.children_left;
    const size_t depth = top.depth;
    const std::u16string indent(depth, u'\t');
    const int32_t kind = read_i32(reader);
    if (kind == 1) {
      out.line(u"ГлавноеМеню:");
      out.line(u"{");
      open_group(1, u"}");
    } else if (kind == -1) {
      const std::u16string caption = reader.read_short_string();
      out.line(indent + u"Субменю: " + require_line_value(caption));
      out.line(indent + u"{");
      open_group(depth + 1, indent + u"}");
    } else if (kind == 0) {
      out.line(indent + u"Разделитель: " + kSeparatorText);
    } else {
      const std::u16string caption = reader.read_short_string();
      out.line(indent + u"Элемент: " + require_line_value(caption));
      out.line(u"\t" + indent + menu_command_text(commands, static_cast<uint32_t>(kind)));
    }
  }
  if (reader.remaining() != 0) {
    throw_failure(u"interface_menu_tail", record.name + u": unsupported menu tail.");
  }
  return out.take();
}

namespace {

struct ToolbarPanel {
  std::u16string name;
  uint32_t button_count = 0;
  uint32_t placement = 0;
  uint32_t visible = 0;
  uint32_t new_line = 0;
};

struct TextButton {
  uint32_t id = 0;
  std::u16string text;
};

const char16_t* placement_word(uint32_t placement) {
  switch (placement) {
    case 0xE81B:
      return u"Сверху";
    case 0xE81C:
      return u"Снизу";
    case 0xE81D:
      return u"Слева";
    case 0xE81E:
      return u"Справа";
    default:
      throw_failure(u"interface_panel_placement", u"Unsupported toolbar placement.");
  }
}

const char16_t* yes_no(uint32_t value) { return value != 0 ? u"Да" : u"Нет"; }

}  // namespace

PanelsRendering render_interface_panels(const InterfaceRecord& record) {
  const std::span<const uint8_t> stream(record.panels_bytes);
  BinaryReader reader(stream, record.name + u"/Page.2");
  if (read_i32(reader) != -3) {
    throw_failure(u"interface_panels_schema", record.name + u": unsupported Page.2 type.");
  }
  const uint32_t panel_count = reader.read_u32();
  if (panel_count > reader.remaining() / 17) {
    throw_failure(u"interface_panels_schema", record.name + u": panel count exceeds the stream.");
  }
  std::vector<ToolbarPanel> panels(panel_count);
  uint64_t button_total = 0;
  for (auto& panel : panels) {
    panel.name = reader.read_short_string();
    panel.button_count = reader.read_u32();
    panel.placement = reader.read_u32();
    panel.visible = reader.read_u32();
    panel.new_line = reader.read_u32();
    button_total += panel.button_count;
  }
  if (button_total > reader.remaining() / 4) {
    throw_failure(u"interface_panels_schema", record.name + u": button count exceeds the stream.");
  }
  std::vector<uint32_t> buttons(static_cast<size_t>(button_total));
  for (auto& id : buttons) id = reader.read_u32();
  const uint32_t text_count = reader.read_u32();
  if (text_count > reader.remaining() / 5) {
    throw_failure(u"interface_panels_schema", u"Invalid text-button count.");
  }
  std::vector<TextButton> text_buttons(text_count);
  for (auto& button : text_buttons) {
    button.text = reader.read_short_string();
    button.id = reader.read_u32();
  }
  const uint32_t picture_count = reader.read_u32();
  if (picture_count > reader.remaining() / 4) {
    throw_failure(u"interface_panels_schema", u"Invalid picture-button count.");
  }
  std::vector<uint32_t> picture_buttons(picture_count);
  for (auto& id : picture_buttons) id = reader.read_u32();

  const CommandsById commands = index_commands_by_id(record.commands);
  LineWriter out;
  for (const auto& panel : panels) {
    out.line(u"Панель: " + require_line_value(panel.name));
    out.line(u"{");
    out.line(std::u16string(u"\tРасположение: ") + placement_word(panel.placement));
    out.line(std::u16string(u"\tВидимость: ") + yes_no(panel.visible));
    out.line(std::u16string(u"\tСНовойСтроки: ") + yes_no(panel.new_line));
    out.line(u"\tКнопок: " + decimal_text(panel.button_count));
    out.line(u"}");
  }
  out.line(u"Кнопки:");
  out.line(u"{");
  for (const uint32_t id : buttons) out.line(u"\t" + menu_command_text(commands, id));
  out.line(u"}");
  out.line(u"ТекстовыеКнопки:");
  out.line(u"{");
  for (const auto& button : text_buttons) {
    out.line(u"\t" + menu_command_text(commands, button.id));
    out.line(u"\t\t" + require_line_value(button.text));
  }
  out.line(u"}");
  out.line(u"КнопкиСПиктограммами:");
  out.line(u"{");
  for (const uint32_t id : picture_buttons) out.line(u"\t" + menu_command_text(commands, id));
  out.line(u"}");

  PanelsRendering result;
  result.text = out.take();
  const auto tail = stream.subspan(reader.position());
  if (!tail.empty()) {
    if (tail.size() < 14 || tail[0] != 'B' || tail[1] != 'M') {
      throw_failure(u"interface_bitmap_schema",
                    u"Page.2 bitmap tail has an unsupported signature.");
    }
    result.bitmap.assign(tail.begin(), tail.end());
  }
  if (result.bitmap.empty()) {
    if (picture_count > 0) throw_failure(u"interface_bitmap_missing", record.name);
    return result;
  }
  try {
    interface_layout::decode_toolbar_bitmap(result.bitmap, 0, true, picture_count);
  } catch (const std::exception&) {
    throw_failure(u"interface_bitmap_schema", record.name);
  }
  return result;
}

}  // namespace pelmora77::configuration_materializer
