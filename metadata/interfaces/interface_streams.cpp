// The binary interface streams of the configuration file and the layout reader over both kinds of
// source.
#include "metadata/interfaces/interface_streams.h"

#include "core/failure.h"
#include "core/text/cp1251.h"
#include "metadata/interfaces/interface_chain.h"
#include "metadata/interfaces/interface_commands_text.h"
#include "metadata/interfaces/interface_menu_text.h"
#include "metadata/interfaces/toolbar_bitmap.h"

#include <set>
#include <unordered_set>
#include <utility>

namespace pelmora77::interface_layout {

namespace {

[[noreturn]] void raise_stream(const char* code) { throw Failure(code); }

constexpr const char* kTruncated = "truncated archive stream";

// The tags of the main menu stream that are not command ids.
constexpr uint32_t kMenuSeparatorTag = 0;
constexpr uint32_t kMenuSubmenuTag = 0xFFFFFFFFu;
constexpr uint32_t kMenuVersion = 1;
constexpr uint32_t kToolbarVersion = 0xFFFFFFFDu;
constexpr uint32_t kCommandsHeader = 8;

// The smallest size of one element of each count, so that no count reserves more than the
// stream can hold.
constexpr size_t kMinCommandBytes = 11;
constexpr size_t kMinMenuEntryBytes = 4;
constexpr size_t kMinToolbarBytes = 17;
constexpr size_t kMinButtonBytes = 4;
constexpr size_t kMinTextEntryBytes = 5;
constexpr size_t kMinIconBytes = 4;
constexpr size_t kMinMaskBytes = 2;

// A BMP file needs at least its 14-byte file header.
constexpr size_t kMinBitmapTail = 14;

std::u16string hex_id(uint32_t id) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  std::u16string text;
  do {
    text.insert(text.begin(), kDigits[id & 0xF]);
    id >>= 4;
  } while (id != 0);
  return text;
}

bool count_fits(uint32_t count, const ArchiveReader& reader, size_t element_bytes) {
  return count <= reader.remaining() / element_bytes;
}

void append_menu_entry(InterfaceLayout& layout, std::u16string caption, std::u16string command,
                       uint32_t parent, bool submenu, bool separator) {
  MenuEntry entry;
  entry.caption = std::move(caption);
  entry.command = std::move(command);
  entry.parent = parent;
  entry.submenu = submenu;
  entry.separator = separator;
  layout.menu.push_back(std::move(entry));
}

// Hides menu entries and toolbar buttons that refer by bare id to a command the layout lacks.
void hide_unavailable_commands(InterfaceLayout& layout) {
  for (MenuEntry& entry : layout.menu) {
    if (entry.submenu || entry.separator || !is_hex_command_key(entry.command)) continue;
    if (find_command(layout, entry.command) != nullptr) continue;
    entry.visible = false;
    layout.diagnostics.push_back({u"command-unavailable", entry.command});
  }
  for (Toolbar& toolbar : layout.toolbars) {
    for (ToolbarButton& button : toolbar.buttons) {
      if (button.separator || !is_hex_command_key(button.command)) continue;
      if (find_command(layout, button.command) != nullptr) continue;
      button.visible = false;
      layout.diagnostics.push_back({u"command-unavailable", button.command});
    }
  }
}

size_t count_matching_commands(const InterfaceLayout& layout, std::u16string_view key) {
  size_t count = 0;
  for (const InterfaceCommand& command : layout.commands) {
    if (command_matches(command, key)) ++count;
  }
  return count;
}

// Text sources: a named key must name exactly one command.
void record_unresolved_references(InterfaceLayout& layout) {
  std::vector<LayoutDiagnostic> found;
  for (const MenuEntry& entry : layout.menu) {
    if (entry.submenu || entry.separator || is_hex_command_key(entry.command)) continue;
    if (count_matching_commands(layout, entry.command) != 1) {
      found.push_back({u"menu-command-unresolved", entry.command});
    }
  }
  for (const Toolbar& toolbar : layout.toolbars) {
    for (const ToolbarButton& button : toolbar.buttons) {
      if (button.separator || is_hex_command_key(button.command)) continue;
      if (count_matching_commands(layout, button.command) != 1) {
        found.push_back({u"toolbar-command-unresolved", button.command});
      }
    }
  }
  layout.diagnostics.insert(layout.diagnostics.end(), found.begin(), found.end());
}

InterfaceLayout read_binary_layout(const InterfaceSource& source) {
  InterfaceLayout layout;
  layout.name = source.name;
  layout.commands_location = source.commands_location;
  layout.panels_location = source.panels_location;
  if (!source.has_commands || !source.has_menu) {
    layout.error =
        u"Бинарная разметка интерфейса неполная: отсутствуют Commands или объявленное меню.";
    return layout;
  }
  try {
    ArchiveReader commands(source.commands_stream);
    const CommandIdMap ids = read_commands_stream(commands, layout);
    read_menu_stream(source.menu_stream, layout, ids);
    if (source.has_panels) read_panels_stream(source.panels_stream, layout, ids);
    hide_unavailable_commands(layout);
  } catch (const std::exception&) {
    // The stream's own code is not kept: the user sees one message for every damaged stream.
    InterfaceLayout failed;
    failed.name = source.name;
    failed.commands_location = source.commands_location;
    failed.error = u"Бинарная разметка интерфейса повреждена или имеет неподдерживаемую версию.";
    return failed;
  }
  layout.has_menu = !layout.menu.empty();
  return layout;
}

std::u16string stream_ascii(const char* text) {
  std::u16string wide;
  for (; *text != '\0'; ++text) wide.push_back(static_cast<unsigned char>(*text));
  return wide;
}

InterfaceLayout read_text_layout(const InterfaceSource& source) {
  InterfaceLayout layout;
  layout.name = source.name;
  layout.commands_location = source.commands_location;
  layout.panels_location = source.panels_location;
  layout.has_bitmap = source.has_bitmap;
  if (!source.has_commands || !source.has_menu || !source.has_panels) {
    layout.error =
        u"Разметка интерфейса неполная: необходимы целые потоки Commands, Menu и Panels из "
        u"1Zu7.MD.";
    return layout;
  }
  if (!braces_balanced(source.commands_text) || !braces_balanced(source.menu_text) ||
      !braces_balanced(source.panels_text)) {
    layout.error = u"Разметка интерфейса повреждена: незакрытая секция или строка.";
    return layout;
  }
  try {
    if (read_interface_header_text(source.commands_text).subordinate) {
      layout.error = u"interface_root_required";
      return layout;
    }
  } catch (const std::exception& error) {
    layout.error = stream_ascii(error.what());
    return layout;
  }
  static const char16_t* const kSectionNames[] = {u"Commands", u"Menu", u"Panels"};
  const int section = check_text_sections(source);
  if (section != 0) {
    layout.error = u"Разметка интерфейса повреждена: неверная секция " +
                   std::u16string(kSectionNames[section - 1]) + u".";
    return layout;
  }
  read_commands_text(layout, source.commands_text);
  read_menu_text(layout, source.menu_text);
  read_panels_text(layout, source.panels_text);
  hide_unavailable_commands(layout);
  record_unresolved_references(layout);
  for (const LayoutDiagnostic& diagnostic : layout.diagnostics) {
    if (diagnostic.code == u"command-unavailable") continue;
    layout.error = u"Разметка интерфейса повреждена: неполная или повторная запись [" +
                   diagnostic.code + u": " + diagnostic.message + u"].";
    return layout;
  }
  if (layout.menu.empty()) {
    layout.error = u"Разметка интерфейса не распознана: отсутствует главное меню.";
  } else {
    layout.has_menu = true;
  }
  return layout;
}

}  // namespace

uint32_t ArchiveReader::read_u32() {
  if (remaining() < 4) raise_stream(kTruncated);
  const uint8_t* bytes = data_.data() + position_;
  position_ += 4;
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

std::u16string ArchiveReader::read_string() {
  if (remaining() < 1) raise_stream(kTruncated);
  const size_t length = data_[position_];
  if (remaining() - 1 < length) raise_stream(kTruncated);
  ++position_;
  std::u16string text;
  text.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const unsigned char byte = data_[position_ + i];
    // The code page leaves 0x98 undefined; a strict conversion refuses it.
    if (byte == 0x98) raise_stream("interface_cp1251_invalid");
    text.push_back(text::cp1251_unit(byte));
  }
  position_ += length;
  return text;
}

void ArchiveReader::skip(size_t count) {
  if (remaining() < count) raise_stream(kTruncated);
  position_ += count;
}

std::u16string command_key_for_id(const CommandIdMap& ids, uint32_t id) {
  const auto found = ids.find(id);
  return found != ids.end() ? found->second : hex_id(id);
}

CommandIdMap read_commands_stream(ArchiveReader& reader, InterfaceLayout& layout) {
  if (reader.read_u32() != kCommandsHeader) raise_stream("unsupported Commands header");
  reader.read_string();
  layout.disable_operations_menu = reader.read_u32() != 0;
  layout.use_when_authorization_disabled = reader.read_u32() != 0;
  const uint32_t count = reader.read_u32();
  if (!count_fits(count, reader, kMinCommandBytes)) raise_stream("invalid command count");
  CommandIdMap ids;
  std::set<std::pair<std::u16string, std::u16string>> identities;
  layout.commands.reserve(layout.commands.size() + count);
  for (uint32_t i = 0; i < count; ++i) {
    InterfaceCommand command;
    const uint32_t id = reader.read_u32();
    command.id = hex_id(id);
    command.param1 = reader.read_string();
    command.hint = reader.read_string();
    reader.skip(1);
    reader.skip(2);
    command.name = reader.read_string();
    command.parameter = reader.read_string();
    if (command.name.empty() || ids.count(id) != 0 ||
        !identities.emplace(command.name, command.parameter).second) {
      raise_stream("invalid or duplicate command id");
    }
    ids.emplace(id, command_key(command));
    layout.commands.push_back(std::move(command));
  }
  if (reader.remaining() != 0) raise_stream("unsupported Commands tail");
  return ids;
}

void read_menu_stream(std::span<const uint8_t> stream, InterfaceLayout& layout,
                      const CommandIdMap& ids) {
  ArchiveReader reader(stream);
  if (reader.read_u32() != kMenuVersion) raise_stream("unsupported menu version");
  const uint32_t count = reader.read_u32();
  if (!count_fits(count, reader, kMinMenuEntryBytes)) raise_stream("invalid menu count");
  const uint32_t root = static_cast<uint32_t>(layout.menu.size());
  append_menu_entry(layout, {}, {}, kNoMenuParent, true, false);
  for (uint32_t i = 0; i < count; ++i) read_menu_entries(layout, reader, ids, root);
  if (reader.remaining() != 0) raise_stream("unsupported menu tail");
}

void read_menu_entries(InterfaceLayout& layout, ArchiveReader& reader, const CommandIdMap& ids,
                       uint32_t parent) {
  struct Level {
    uint32_t left;
    uint32_t parent;
  };
  std::vector<Level> stack{{1, parent}};
  while (!stack.empty()) {
    Level& top = stack.back();
    if (top.left == 0) {
      stack.pop_back();
      continue;
    }
    --top.left;
    const uint32_t entry_parent = top.parent;
    const uint32_t tag = reader.read_u32();
    if (tag == kMenuSeparatorTag) {
      append_menu_entry(layout, {}, {}, entry_parent, false, true);
    } else if (tag == kMenuSubmenuTag) {
      const uint32_t index = static_cast<uint32_t>(layout.menu.size());
      append_menu_entry(layout, reader.read_string(), {}, entry_parent, true, false);
      const uint32_t children = reader.read_u32();
      if (!count_fits(children, reader, kMinMenuEntryBytes))
        raise_stream("invalid submenu item count");
      // `top` may dangle after the push; it is not used again in this round.
      stack.push_back({children, index});
    } else {
      append_menu_entry(layout, reader.read_string(), command_key_for_id(ids, tag), entry_parent,
                        false, false);
    }
  }
}

void read_panels_stream(std::span<const uint8_t> stream, InterfaceLayout& layout,
                        const CommandIdMap& ids) {
  ArchiveReader reader(stream);
  if (reader.read_u32() != kToolbarVersion) raise_stream("unsupported toolbar version");
  const uint32_t toolbar_count = reader.read_u32();
  if (!count_fits(toolbar_count, reader, kMinToolbarBytes)) raise_stream("invalid toolbar count");
  const size_t first_toolbar = layout.toolbars.size();
  std::vector<uint32_t> button_counts;
  button_counts.reserve(toolbar_count);
  uint64_t total_buttons = 0;
  for (uint32_t i = 0; i < toolbar_count; ++i) {
    Toolbar toolbar;
    toolbar.name = reader.read_string();
    const uint32_t buttons = reader.read_u32();
    button_counts.push_back(buttons);
    total_buttons += buttons;
    reader.read_u32();
    toolbar.visible = reader.read_u32() != 0;
    toolbar.new_row = reader.read_u32() != 0;
    layout.toolbars.push_back(std::move(toolbar));
  }
  if (total_buttons > 0xFFFFFFFFu || total_buttons > reader.remaining() / kMinButtonBytes) {
    raise_stream("invalid total toolbar button count");
  }
  std::vector<uint32_t> button_ids;
  button_ids.reserve(static_cast<size_t>(total_buttons));
  for (uint64_t i = 0; i < total_buttons; ++i) button_ids.push_back(reader.read_u32());

  const uint32_t text_count = reader.read_u32();
  if (!count_fits(text_count, reader, kMinTextEntryBytes))
    raise_stream("invalid toolbar text count");
  for (uint32_t i = 0; i < text_count; ++i) {
    reader.read_string();
    reader.read_u32();
  }

  const uint32_t icon_count = reader.read_u32();
  if (!count_fits(icon_count, reader, kMinIconBytes)) raise_stream("invalid toolbar icon count");
  std::unordered_set<uint32_t> with_icon;
  std::vector<uint32_t> icon_order;
  icon_order.reserve(icon_count);
  for (uint32_t i = 0; i < icon_count; ++i) {
    const uint32_t id = reader.read_u32();
    with_icon.insert(id);
    icon_order.push_back(id);
    layout.icon_commands.push_back(command_key_for_id(ids, id));
  }

  // Each icon is credited to the toolbar where its id first occurs.
  std::unordered_map<uint32_t, size_t> first_position;
  for (size_t i = 0; i < button_ids.size(); ++i) first_position.emplace(button_ids[i], i);
  size_t start = 0;
  for (uint32_t t = 0; t < toolbar_count; ++t) {
    Toolbar& toolbar = layout.toolbars[first_toolbar + t];
    const size_t end = start + button_counts[t];
    for (size_t i = start; i < end; ++i) {
      ToolbarButton button;
      if (button_ids[i] == 0) {
        button.separator = true;
      } else {
        button.command = command_key_for_id(ids, button_ids[i]);
        button.has_icon = with_icon.count(button_ids[i]) != 0;
      }
      toolbar.buttons.push_back(std::move(button));
    }
    for (const uint32_t id : icon_order) {
      const auto found = first_position.find(id);
      if (found != first_position.end() && found->second >= start && found->second < end) {
        toolbar.icon_commands.push_back(command_key_for_id(ids, id));
      }
    }
    start = end;
  }

  if (reader.remaining() == 0) {
    if (icon_count != 0) raise_stream("interface_bitmap_missing");
    return;
  }
  const std::span<const uint8_t> tail = stream.subspan(reader.position());
  if (tail.size() < kMinBitmapTail || tail[0] != 'B' || tail[1] != 'M') {
    raise_stream("unsupported toolbar tail");
  }
  // The image must end exactly at the end of the stream and hold one slot per icon.
  decode_toolbar_bitmap(tail, 0, true, icon_count);
  layout.has_bitmap = true;
}

InterfaceHeader read_interface_header(const InterfaceSource& source) {
  if (!source.binary) return read_interface_header_text(source.commands_text);
  InterfaceHeader header;
  header.name = source.name;
  header.subordinate = source.subordinate;
  ArchiveReader reader(source.commands_stream);
  if (reader.read_u32() != kCommandsHeader) raise_stream("interface_commands_schema");
  std::u16string parent = reader.read_string();
  if (header.subordinate) header.parent = std::move(parent);
  header.disable_operations_menu = reader.read_u32() != 0;
  header.use_when_authorization_disabled = reader.read_u32() != 0;
  if (!header.subordinate) return header;

  reader.read_string();
  const uint32_t mask_count = reader.read_u32();
  if (!count_fits(mask_count, reader, kMinMaskBytes) || header.parent.empty()) {
    raise_stream("interface_child_schema");
  }
  std::set<std::pair<std::u16string, std::u16string>> seen;
  header.masks.reserve(mask_count);
  for (uint32_t i = 0; i < mask_count; ++i) {
    CommandMask mask;
    mask.command = reader.read_string();
    mask.parameter = reader.read_string();
    if (mask.command.empty() || !seen.emplace(mask.command, mask.parameter).second) {
      raise_stream("interface_mask_duplicate");
    }
    header.masks.push_back(std::move(mask));
  }
  if (reader.remaining() != 0) raise_stream("interface_commands_tail");
  return header;
}

InterfaceLayout read_interface_layout(const InterfaceSource& source) {
  return source.binary ? read_binary_layout(source) : read_text_layout(source);
}

}  // namespace pelmora77::interface_layout
