// Binding the command texts of the configuration's menus to menu ids, classifying them and
// deciding whether they can run in this session.
#include "app/shell/interface_commands.h"

#include "app/launcher/login/session_rights.h"
#include "app/launcher/state/application_state.h"
#include "app/shell/command_dispatch_plan.h"
#include "metadata/interfaces/interface_layout.h"

namespace pelmora77 {

namespace {

constexpr std::u16string_view kTaskPrefix = u"Задача.Выполнить:";
constexpr std::u16string_view kChartCommand = u"ПланСчетов.Открыть";
constexpr std::u16string_view kChart = u"ПланСчетов";

bool starts_with(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The text before the first point, between the first and the last point; false when the text
// has no two distinct points.
bool split_command(std::u16string_view command, std::u16string_view* kind,
                   std::u16string_view* name) {
  const size_t first = command.find(u'.');
  const size_t last = command.rfind(u'.');
  if (first == std::u16string_view::npos || first >= last) return false;
  *kind = command.substr(0, first);
  *name = command.substr(first + 1, last - first - 1);
  return true;
}

InterfaceCommandBinding* append_binding(State& state, std::u16string_view command) {
  if (state.interface_bindings.size() >= kMaxInterfaceCommands) return nullptr;
  InterfaceCommandBinding binding;
  binding.id = kFirstInterfaceCommandId + static_cast<int32_t>(state.interface_bindings.size());
  binding.command_text = std::u16string(command);
  binding.caption = binding.command_text;
  state.interface_binding_index.emplace(binding.command_text, state.interface_bindings.size());
  state.interface_bindings.push_back(std::move(binding));
  return &state.interface_bindings.back();
}

InterfaceCommandBinding* find_by_text(State& state, std::u16string_view command) {
  const auto found = state.interface_binding_index.find(std::u16string(command));
  if (found == state.interface_binding_index.end()) return nullptr;
  return &state.interface_bindings[found->second];
}

void classify_journal(const State& state, InterfaceCommandBinding& binding, bool posting) {
  binding.shell_command = posting ? kPostingJournalCommand : kOperationJournalCommand;
  binding.caption = posting ? u"Журнал проводок" : u"Журнал операций";
  binding.enabled = accounting_journal_available(state, posting);
  if (binding.enabled) return;
  binding.refusal_reason = accounting_journal_allowed(state, posting)
                               ? u"Журнал отсутствует в метаданных выбранной базы."
                               : u"Недостаточно прав для просмотра бухгалтерского журнала.";
}

void classify_metadata_command(const State& state, InterfaceCommandBinding& binding) {
  const std::u16string& text = binding.command_text;
  std::u16string_view kind_word;
  std::u16string_view name;
  if (!split_command(text, &kind_word, &name)) {
    binding.refusal_reason = u"Формат команды интерфейса не распознан.";
    return;
  }
  const std::u16string kind = canonical_kind_of_command(kind_word);
  if (const NavigatorEntry* entry = find_navigator_entry_for_command(state, text)) {
    binding.navigator_index = static_cast<int32_t>(entry - state.navigator_entries.data());
    binding.caption = entry->caption;
    binding.enabled = true;
    return;
  }
  if (kind == u"report" || kind == u"processing") {
    binding.refusal_reason =
        u"Не найдено поддерживаемое описание команды метаданных: " + text + u".";
  } else {
    binding.refusal_reason =
        u"Команда не разрешена в объект метаданных или недоступна по текущему профилю прав.";
  }
}

// List forms, report and processing forms, external files and form sessions do not open yet: a
// command that would reach one is shown disabled, and choosing it says why.
void withhold_unbuilt_target(InterfaceCommandBinding& binding) {
  if (!binding.enabled || binding.shell_command != 0) return;
  binding.enabled = false;
  binding.refusal_reason = kNotWorkingYet;
}

void classify_command_text(const State& state, InterfaceCommandBinding& binding) {
  const std::u16string& text = binding.command_text;
  if (text == u"Операция.ОткрытьЖурнал") return classify_journal(state, binding, false);
  if (text == u"Проводка.ОткрытьЖурнал:Основной" || text == u"Проводка.ОткрытьЖурнал") {
    return classify_journal(state, binding, true);
  }
  if (starts_with(text, kTaskPrefix)) {
    binding.kind = kCommandTask;
    binding.target = text.substr(kTaskPrefix.size());
    binding.enabled = !binding.target.empty();
    if (!binding.enabled) binding.refusal_reason = u"Текст команды не задан.";
    return;
  }
  if (starts_with(text, u"Отчет.ОткрытьВнешний:") ||
      starts_with(text, u"Обработка.ОткрытьВнешний:")) {
    binding.kind = kCommandExternalFile;
    binding.target = text.substr(text.find(u':') + 1);
    binding.enabled = true;
    return;
  }
  if (text == kChartCommand || starts_with(text, std::u16string(kChartCommand) + u":")) {
    binding.kind = kCommandChartOfAccounts;
    binding.target = std::u16string(kChart);
    const size_t colon = text.find(u':');
    if (colon != std::u16string::npos) binding.target += u"." + text.substr(colon + 1);
    binding.enabled = true;
    return;
  }
  classify_metadata_command(state, binding);
}

void classify(const State& state, InterfaceCommandBinding& binding) {
  classify_command_text(state, binding);
  withhold_unbuilt_target(binding);
}

void add_entries(const application::ApplicationModel& model, const std::u16string& kind,
                 std::initializer_list<const char16_t*> actions,
                 std::vector<NavigatorEntry>& entries) {
  for (const application::MetadataObject& object : model.objects) {
    if (object.kind != kind) continue;
    for (const char16_t* action : actions) {
      NavigatorEntry entry;
      entry.caption = object.synonym.empty() ? object.name : object.synonym;
      entry.kind = kind;
      entry.name = object.id;
      entry.action = action;
      entries.push_back(std::move(entry));
    }
  }
}

}  // namespace

std::u16string canonical_kind_of_command(std::u16string_view word) {
  if (word == u"Справочник" || word == u"Справочники") return u"catalog";
  if (word == u"Документ" || word == u"Документы") return u"document";
  if (word == u"Журнал" || word == u"Журналы") return u"journal";
  if (word == u"Отчет" || word == u"Отчеты") return u"report";
  if (word == u"Обработка" || word == u"Обработки") return u"processing";
  return {};
}

std::u16string action_word_of_command(std::u16string_view command) {
  const size_t last = command.rfind(u'.');
  std::u16string_view action =
      last == std::u16string_view::npos ? command : command.substr(last + 1);
  const size_t cut = action.find_first_of(u":(;\r\n");
  if (cut != std::u16string_view::npos) action = action.substr(0, cut);
  return interface_layout::trim_whitespace(action);
}

std::vector<NavigatorEntry> build_metadata_navigator_entries(const State& state) {
  std::vector<NavigatorEntry> entries;
  if (!state.model) return entries;
  add_entries(*state.model, u"catalog", {u"Открыть"}, entries);
  add_entries(*state.model, u"document", {u"Ввести", u"Открыть"}, entries);
  add_entries(*state.model, u"journal", {u"Открыть"}, entries);
  add_entries(*state.model, u"report", {u"Открыть"}, entries);
  add_entries(*state.model, u"processing", {u"Открыть"}, entries);
  return entries;
}

const NavigatorEntry* find_navigator_entry_for_command(const State& state,
                                                       std::u16string_view command) {
  std::u16string_view kind_word;
  std::u16string_view name;
  if (!split_command(command, &kind_word, &name) || !state.model) return nullptr;
  const std::u16string kind = canonical_kind_of_command(kind_word);
  const std::u16string action = action_word_of_command(command);
  for (const NavigatorEntry& entry : state.navigator_entries) {
    if (entry.kind != kind || entry.action != action) continue;
    const application::MetadataObject* object = state.model->find_object(entry.kind, entry.name);
    if (object != nullptr && (object->name == name || object->presentation == name)) return &entry;
  }
  return nullptr;
}

bool accounting_journal_allowed(const State& state, bool posting) {
  if (!(state.user_logged_in && state.authorization_state == 3)) return true;
  const auto may_view = [&state](const char16_t* path) {
    return query_object_rights(state, path, u"").read != 0;
  };
  if (!posting) return may_view(u"accounting_operation_journal");
  return may_view(u"accounting_posting_journal") && may_view(u"accounting_operation");
}

bool accounting_journal_available(const State& state, bool posting) {
  if (!state.model) return false;
  for (const application::MetadataObject& object : state.model->objects) {
    if (!posting && object.kind == u"accounting_operation_journal") {
      return accounting_journal_allowed(state, false);
    }
    if (!posting || object.kind != u"accounting_posting_journal") continue;
    for (const application::FormEntry& form : object.form_designations.forms) {
      if (form.name == u"Основной") return accounting_journal_allowed(state, true);
    }
  }
  return false;
}

InterfaceCommandBinding* bind_interface_command(State& state, std::u16string_view command) {
  if (InterfaceCommandBinding* existing = find_by_text(state, command)) return existing;
  InterfaceCommandBinding* binding = append_binding(state, command);
  if (binding != nullptr) classify(state, *binding);
  return binding;
}

InterfaceCommandBinding* bind_navigator_command(State& state, size_t navigator_index) {
  if (navigator_index >= state.navigator_entries.size()) return nullptr;
  const NavigatorEntry& entry = state.navigator_entries[navigator_index];
  const std::u16string text = u"runtime:" + entry.kind + u"." + entry.name + u"." + entry.action;
  if (InterfaceCommandBinding* existing = find_by_text(state, text)) return existing;
  InterfaceCommandBinding* binding = append_binding(state, text);
  if (binding == nullptr) return nullptr;
  binding->navigator_index = static_cast<int32_t>(navigator_index);
  binding->caption = entry.caption;
  binding->enabled = true;
  withhold_unbuilt_target(*binding);
  return binding;
}

const InterfaceCommandBinding* find_interface_command(const State& state, int32_t id) {
  for (const InterfaceCommandBinding& binding : state.interface_bindings) {
    if (binding.id == id) return &binding;
  }
  return nullptr;
}

}  // namespace pelmora77
