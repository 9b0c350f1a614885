// Planning an interface command from the command table: availability, the shell command it
// stands for, its handler, or the configuration object it opens.
#include "app/shell/command_dispatch_plan.h"

#include <vector>

#include "app/launcher/state/application_state.h"
#include "app/shell/interface_commands.h"

namespace pelmora77 {
namespace {

bool is_separator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

bool is_absolute(const std::u16string& path) {
  if (path.size() >= 2 && path[1] == u':') return true;
  return !path.empty() && is_separator(path[0]);
}

}  // namespace

std::u16string resolve_command_file_path(const std::u16string& base_folder,
                                         const std::u16string& path) {
  std::u16string joined = path;
  if (!is_absolute(path)) {
    joined = base_folder;
    if (!joined.empty() && !is_separator(joined.back())) joined += u'\\';
    joined += path;
  }
  // Split into the root ("C:", "\\" or empty) and the parts, dropping "." and folding "..".
  std::u16string root;
  size_t start = 0;
  if (joined.size() >= 2 && joined[1] == u':') {
    root = joined.substr(0, 2);
    start = 2;
  }
  if (start < joined.size() && is_separator(joined[start])) {
    // A network path keeps both of its leading separators.
    const bool network = start == 0 && joined.size() > 1 && is_separator(joined[1]);
    root += network ? u"\\\\" : u"\\";
    while (start < joined.size() && is_separator(joined[start])) ++start;
  }
  std::vector<std::u16string> parts;
  std::u16string part;
  for (size_t i = start; i <= joined.size(); ++i) {
    if (i < joined.size() && !is_separator(joined[i])) {
      part += joined[i];
      continue;
    }
    if (part == u"..") {
      if (!parts.empty() && parts.back() != u"..") {
        parts.pop_back();
      } else if (root.empty()) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    part.clear();
  }
  std::u16string out = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += u'\\';
    out += parts[i];
  }
  return out;
}

CommandPlan plan_interface_command(const State& state, int32_t id) {
  CommandPlan plan;
  const InterfaceCommandBinding* found = find_interface_command(state, id);
  if (found == nullptr) return plan;
  const InterfaceCommandBinding command = *found;
  plan.title = command.caption;
  if (!command.enabled) {
    plan.step = CommandStep::show_unavailable;
    plan.text = command.refusal_reason;
    return plan;
  }
  if (command.shell_command != 0) {
    plan.step = CommandStep::send_shell_command;
    plan.shell_command = command.shell_command;
    return plan;
  }
  if (command.kind == kCommandExternalFile) {
    if (command.target.empty()) {
      plan.step = CommandStep::open_file_dialog;
      return plan;
    }
    plan.step = CommandStep::open_external_file;
    plan.text = resolve_command_file_path(state.current_base_path, command.target);
    plan.processing = command.command_text.starts_with(u"Обработка.");
    return plan;
  }
  if (command.kind == kCommandTask) {
    plan.step = CommandStep::run_statement;
    plan.text = command.target;
    return plan;
  }
  if (command.kind == kCommandChartOfAccounts) {
    plan.step = CommandStep::open_object;
    plan.object.caption = command.caption;
    plan.object.kind = u"account";
    const size_t point = command.target.find(u'.');
    plan.object.name =
        point == std::u16string::npos ? command.target : command.target.substr(point + 1);
    plan.object.action = u"Открыть";
    return plan;
  }
  if (command.navigator_index < 0) {
    plan.step = CommandStep::report_unresolved;
    plan.text = kCommandWithoutHandler;
    return plan;
  }
  if (static_cast<size_t>(command.navigator_index) >= state.navigator_entries.size()) {
    plan.step = CommandStep::report_deleted_object;
    plan.title = kUnresolvedCommandTitle;
    plan.text = kCommandObjectDeleted;
    return plan;
  }
  const NavigatorEntry& entry =
      state.navigator_entries[static_cast<size_t>(command.navigator_index)];
  if (entry.kind.empty() || entry.name.empty()) {
    plan.step = CommandStep::report_unresolved;
    plan.title = kUnresolvedCommandTitle;
    plan.text = kCommandWithoutObject;
    return plan;
  }
  plan.step = CommandStep::open_object;
  plan.object = entry;
  return plan;
}

}  // namespace pelmora77
