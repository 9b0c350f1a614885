// The strict header reader and the lenient commands reader of an interface's commands file.
#include "metadata/interfaces/interface_commands_text.h"

#include "core/failure.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace pelmora77::interface_layout {

namespace {

constexpr std::u16string_view kMain = u"Основной";
constexpr std::u16string_view kSubordinate = u"Подчинённый";
constexpr std::u16string_view kYes = u"Да";
constexpr std::u16string_view kNo = u"Нет";

// The header keys in the only order the format allows.
enum HeaderKey : size_t {
  kContainer,
  kType,
  kName,
  kParent,
  kDescription,
  kDisableOperationsMenu,
  kUseWhenAuthorizationDisabled,
  kHeaderKeyCount
};

constexpr std::array<std::u16string_view, kHeaderKeyCount> kHeaderKeys = {
    u"Контейнер:",
    u"Тип:",
    u"ИмяИнтерфейса:",
    u"Родитель:",
    u"Описание:",
    u"ОтключитьМенюОперация:",
    u"ИспользоватьПриОтключеннойАвторизации:"};

constexpr std::array<std::u16string_view, 6> kRecordFields = {
    u"Команда", u"Параметр", u"Hint", u"Парам1", u"HotKey", u"Видимость"};

[[noreturn]] void raise(const char* code) { throw Failure(code); }

bool yes_no_flag(const std::u16string& value) {
  if (value != kYes && value != kNo) raise("interface_flag_invalid");
  return value == kYes;
}

using Lines = std::vector<std::u16string>;
using Pair = std::pair<std::u16string, std::u16string>;

// Reads the header lines up to the line "{" and returns the index of that line.
size_t read_header_lines(const Lines& lines, InterfaceHeader& header) {
  bool seen[kHeaderKeyCount] = {};
  size_t previous = kHeaderKeyCount;  // none yet
  size_t index = 0;
  for (; index < lines.size() && lines[index] != u"{"; ++index) {
    const std::u16string& line = lines[index];
    size_t key = 0;
    while (key < kHeaderKeyCount && !line.starts_with(kHeaderKeys[key])) ++key;
    if (key == kHeaderKeyCount) raise("interface_header_order_or_duplicate");
    if (previous != kHeaderKeyCount && key <= previous) {
      raise("interface_header_order_or_duplicate");
    }
    previous = key;
    seen[key] = true;
    std::u16string value = value_after_key(line, kHeaderKeys[key]);
    if (key <= kName && value.empty()) raise("interface_header_missing");
    switch (key) {
      case kType:
        if (value != kMain && value != kSubordinate) raise("interface_type_invalid");
        header.subordinate = value == kSubordinate;
        break;
      case kName:
        header.name = std::move(value);
        break;
      case kParent:
        header.parent = std::move(value);
        break;
      case kDisableOperationsMenu:
        header.disable_operations_menu = yes_no_flag(value);
        break;
      case kUseWhenAuthorizationDisabled:
        header.use_when_authorization_disabled = yes_no_flag(value);
        break;
      default:
        break;
    }
  }
  if (!seen[kContainer] || !seen[kType] || !seen[kName] || index == lines.size() ||
      header.subordinate == header.parent.empty()) {
    raise("interface_header_missing");
  }
  return index;
}

// Reads one command record whose id line is lines[index]; returns the index after its "}".
size_t read_command_record(const Lines& lines, size_t index, std::set<std::u16string>& ids,
                           std::set<Pair>& pairs) {
  if (!is_command_id_line(lines[index]) || !ids.insert(canonical_name(lines[index])).second) {
    raise("interface_command_id_invalid_or_duplicate");
  }
  ++index;
  if (index == lines.size() || lines[index] != u"{") raise("interface_command_block_missing");
  ++index;
  std::set<std::u16string> fields;
  std::u16string command;
  std::u16string parameter;
  for (; index < lines.size() && lines[index] != u"}"; ++index) {
    const std::u16string& line = lines[index];
    const size_t colon = line.find(u':');
    if (colon == std::u16string::npos) raise("interface_command_field_invalid");
    std::u16string field = line.substr(0, colon);
    if (!fields.insert(field).second) raise("interface_command_field_duplicate");
    if (std::find(kRecordFields.begin(), kRecordFields.end(), field) == kRecordFields.end()) {
      raise("interface_command_field_unknown");
    }
    std::u16string value = value_after_key(line, line.substr(0, colon + 1));
    if (field == u"Команда") command = std::move(value);
    if (field == u"Параметр") parameter = decode_line_breaks(value);
    if (field == u"Видимость") yes_no_flag(value);
  }
  if (index == lines.size() || command.empty() ||
      !pairs.emplace(std::move(command), std::move(parameter)).second) {
    raise("interface_command_pair_invalid_or_duplicate");
  }
  return index + 1;
}

void read_mask_line(const std::u16string& line, std::set<Pair>& pairs, InterfaceHeader& header) {
  const size_t colon = line.find(u':');
  if (colon == std::u16string::npos || colon == 0) raise("interface_mask_invalid");
  CommandMask mask{
      trim_whitespace(std::u16string_view(line).substr(0, colon)),
      decode_line_breaks(trim_whitespace(std::u16string_view(line).substr(colon + 1)))};
  if (!pairs.emplace(mask.command, mask.parameter).second) raise("interface_mask_duplicate");
  header.masks.push_back(std::move(mask));
}

}  // namespace

InterfaceHeader read_interface_header_text(std::u16string_view text) {
  const Lines lines = nonempty_trimmed_lines(text);
  InterfaceHeader header;
  size_t index = read_header_lines(lines, header) + 1;
  std::set<std::u16string> ids;
  std::set<Pair> pairs;
  while (index < lines.size() && lines[index] != u"}") {
    if (header.subordinate) {
      read_mask_line(lines[index], pairs, header);
      ++index;
      continue;
    }
    index = read_command_record(lines, index, ids, pairs);
  }
  if (index + 1 != lines.size()) raise("interface_commands_tail");
  return header;
}

void read_commands_text(InterfaceLayout& layout, std::u16string_view text) {
  PendingCommandState state(layout);
  for (std::u16string_view raw : split_text_lines(text)) {
    const std::u16string line = trim_whitespace(raw);
    if (is_command_id_line(line)) {
      commit_pending_command(state);
      state.command.id = line.substr(0, 8);
      state.pending = true;
      continue;
    }
    if (state.pending) {
      InterfaceCommand& command = state.command;
      if (line.starts_with(u"Команда:")) {
        command.name = value_after_key(line, u"Команда:");
      } else if (line.starts_with(u"Hint:")) {
        command.hint = value_after_key(line, u"Hint:");
      } else if (line.starts_with(u"Парам1:")) {
        command.param1 = value_after_key(line, u"Парам1:");
      } else if (line.starts_with(u"Параметр:")) {
        command.parameter = value_after_key(line, u"Параметр:");
      } else if (line.starts_with(u"Видимость:")) {
        command.visible = value_after_key(line, u"Видимость:") != kNo;
      } else if (!line.starts_with(u"HotKey:") && line != u"{" && line != u"}") {
        layout.diagnostics.push_back(
            {u"command-unknown-field", u"Неизвестное поле записи команды."});
      }
      continue;
    }
    if (line.starts_with(u"ИмяИнтерфейса:")) {
      layout.name = value_after_key(line, u"ИмяИнтерфейса:");
    } else if (line.starts_with(u"ОтключитьМенюОперация:")) {
      layout.disable_operations_menu = value_after_key(line, u"ОтключитьМенюОперация:") == kYes;
    } else if (line.starts_with(u"ИспользоватьПриОтключеннойАвторизации:")) {
      layout.use_when_authorization_disabled =
          value_after_key(line, u"ИспользоватьПриОтключеннойАвторизации:") == kYes;
    }
  }
  commit_pending_command(state);
}

}  // namespace pelmora77::interface_layout
