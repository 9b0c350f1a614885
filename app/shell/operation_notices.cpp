// Recording, showing and listing the session's operation notices.
#include "app/shell/operation_notices.h"

#include <utility>

#include "app/launcher/state/application_state.h"
#include "core/text/text.h"

namespace pelmora77 {
namespace {

std::string notice_key(const std::string& operation, const std::string& reason) {
  return operation + "\n" + reason;
}

// The caption under which the interface shows a command: its first menu item with a caption,
// else the command's own caption.
std::u16string command_display_name(const State& state, const InterfaceCommandBinding& command) {
  for (const interface_layout::MenuEntry& entry : state.user_layout.layout.menu) {
    if (entry.command == command.command_text && !entry.caption.empty()) return entry.caption;
  }
  return command.caption;
}

}  // namespace

bool record_operation_notice(State& state, const std::string& operation,
                             const std::string& reason) {
  std::lock_guard<std::mutex> lock(state.operation_notices.mutex);
  auto [place, inserted] = state.operation_notices.entries.try_emplace(operation, reason);
  if (inserted) return true;
  if (place->second == reason) return false;
  place->second = reason;
  return true;
}

void clear_operation_notices(State& state) {
  std::lock_guard<std::mutex> lock(state.operation_notices.mutex);
  state.operation_notices.entries.clear();
}

std::u16string operation_notice_message(const std::string& operation, const std::string& reason) {
  return u"Операция недоступна: " + utf8_to_utf16(operation) + u"; " + utf8_to_utf16(reason) +
         u"\nОстальные доступные действия можно выполнять.";
}

size_t show_operation_notices(State& state, const NoticeDelivery& deliver) {
  std::map<std::string, std::string> notices;
  {
    std::lock_guard<std::mutex> lock(state.operation_notices.mutex);
    notices = state.operation_notices.entries;
  }
  size_t delivered = 0;
  for (const auto& [operation, reason] : notices) {
    std::string key = notice_key(operation, reason);
    if (state.shown_operation_notices.count(key) != 0) continue;
    if (state.api_driven_start) {
      state.shown_operation_notices.insert(std::move(key));
      continue;
    }
    if (!deliver || !deliver(operation_notice_message(operation, reason))) continue;
    state.shown_operation_notices.insert(std::move(key));
    ++delivered;
  }
  return delivered;
}

std::vector<std::string> not_yet_working_lines(State& state) {
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(state.operation_notices.mutex);
    for (const auto& [operation, reason] : state.operation_notices.entries) {
      lines.push_back("Операция: " + operation);
      lines.push_back("Причина: " + reason);
      lines.emplace_back();
    }
  }
  for (const InterfaceCommandBinding& command : state.interface_bindings) {
    if (command.enabled) continue;
    lines.push_back("Название: " + utf16_to_utf8(command_display_name(state, command)));
    lines.push_back("Причина: " + utf16_to_utf8(command.refusal_reason));
    lines.push_back("Команда: " + utf16_to_utf8(command.command_text));
    lines.emplace_back();
  }
  if (lines.empty()) lines.emplace_back("В текущем интерфейсе нет записей о недоступных командах.");
  return lines;
}

}  // namespace pelmora77
