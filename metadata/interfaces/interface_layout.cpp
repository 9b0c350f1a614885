// Command keys, command matching and the line helpers that every interface text reader shares.
#include "metadata/interfaces/interface_layout.h"

#include "metadata/model/name_keys.h"

#include <algorithm>
#include <utility>

namespace pelmora77::interface_layout {

namespace {

bool is_hex_digit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

std::u16string command_key(const InterfaceCommand& command) {
  if (command.parameter.empty()) return command.name;
  return command.name + u":" + command.parameter;
}

bool command_matches(const InterfaceCommand& command, std::u16string_view key) {
  const size_t colon = key.find(u':');
  if (colon == std::u16string_view::npos) {
    return command.parameter.empty() && command.name == key;
  }
  if (command.name != key.substr(0, colon)) return false;
  return decode_line_breaks(command.parameter) == decode_line_breaks(key.substr(colon + 1));
}

const InterfaceCommand* find_command(const InterfaceLayout& layout, std::u16string_view key) {
  for (const InterfaceCommand& command : layout.commands) {
    if (command_matches(command, key)) return &command;
  }
  return nullptr;
}

std::u16string decode_line_breaks(std::u16string_view text) {
  std::u16string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'~' && i + 1 < text.size() && text[i + 1] == u'~') {
      decoded.push_back(u'\n');
      ++i;
      continue;
    }
    decoded.push_back(text[i]);
  }
  return decoded;
}

std::u16string canonical_name(std::u16string_view name) {
  return application::invariant_upper_name(name);
}

std::u16string trim_whitespace(std::u16string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && application::is_wide_space(text[begin])) ++begin;
  while (end > begin && application::is_wide_space(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

std::u16string value_after_key(std::u16string_view line, std::u16string_view key_prefix) {
  return trim_whitespace(line.substr(std::min(key_prefix.size(), line.size())));
}

std::vector<std::u16string_view> split_text_lines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t feed = text.find(u'\n', start);
    if (feed == std::u16string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, feed - start));
    start = feed + 1;
  }
  return lines;
}

std::vector<std::u16string> nonempty_trimmed_lines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  for (std::u16string_view line : split_text_lines(text)) {
    std::u16string trimmed = trim_whitespace(line);
    if (!trimmed.empty()) lines.push_back(std::move(trimmed));
  }
  return lines;
}

bool is_command_id_line(std::u16string_view line) {
  if (line.size() != 9 || line[8] != u':') return false;
  return std::all_of(line.begin(), line.begin() + 8, is_hex_digit);
}

bool braces_balanced(std::u16string_view text) {
  int64_t depth = 0;
  for (std::u16string_view line : split_text_lines(text)) {
    const std::u16string trimmed = trim_whitespace(line);
    if (trimmed == u"{") ++depth;
    if (trimmed != u"}") continue;
    if (depth == 0) return false;
    --depth;
  }
  return depth == 0;
}

void commit_pending_command(PendingCommandState& state) {
  if (!state.pending) return;
  InterfaceCommand& command = state.command;
  std::vector<InterfaceCommand>& commands = state.layout.commands;
  if (command.name.empty()) {
    state.layout.diagnostics.push_back(
        {u"command-missing-name", u"Запись команды без поля «Команда» пропущена."});
  } else if (std::any_of(commands.begin(), commands.end(), [&](const InterfaceCommand& kept) {
               return kept.name == command.name && kept.parameter == command.parameter;
             })) {
    state.layout.diagnostics.push_back(
        {u"command-duplicate", u"Повтор команды пропущен: " + command.name});
  } else {
    commands.push_back(std::move(command));
  }
  state.command = InterfaceCommand{};
  state.pending = false;
}

}  // namespace pelmora77::interface_layout
