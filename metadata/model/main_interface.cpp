// Object lists, generated main interface and user interface command references.
#include "metadata/model/main_interface.h"

#include <algorithm>
#include <string>

#include "metadata/md/metadata_text.h"
#include "metadata/model/main_interface_internal.h"
#include "metadata/model/name_keys.h"

namespace pelmora77::application {

namespace {

bool contains(const std::u16string& line, const char16_t* key) {
  return line.find(key) != std::u16string::npos;
}

// The kind a line switches to: "report", "processing", empty to clear, or null when the line
// holds no section marker.
const char16_t* section_marker(const std::u16string& line) {
  if (contains(line, u"{\"Reports\"") || contains(line, u"{\"ReportList\"")) return u"report";
  if (contains(line, u"{\"Processings\"") || contains(line, u"{\"CalcVars\"")) return u"processing";
  static const char16_t* const kClearing[] = {
      u"{\"Consts\"",        u"{\"SbCnts\"",     u"{\"Catalogs\"",  u"{\"Documents\"",
      u"{\"Journalisters\"", u"{\"Journals\"",   u"{\"Registers\"", u"{\"Subconto\"",
      u"{\"Plans\"",         u"{\"EnumList\"",   u"{\"CJ\"",        u"{\"Calendars\"",
      u"{\"Algorithms\"",    u"{\"RecalcRules\""};
  for (const char16_t* key : kClearing) {
    if (contains(line, key)) return u"";
  }
  return nullptr;
}

bool is_list_entry(const std::vector<std::u16string>& f) {
  const bool shape = f.size() == 4 || (f.size() == 5 && f[4].empty());
  return shape && is_metadata_id_text(f[0]) && !trim_metadata_text(f[1]).empty() &&
         !is_metadata_id_text(f[1]);
}

bool has_object(const ApplicationModel& model, const std::u16string& kind,
                const std::u16string& id) {
  return std::any_of(model.objects.begin(), model.objects.end(),
                     [&](const MetadataObject& o) { return o.kind == kind && o.id == id; });
}

}  // namespace

void read_object_list_sections(ApplicationModel& model, const MetadataStreamText& source) {
  const std::u16string& text = source.text;
  std::u16string kind;
  size_t position = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    const bool last = end == std::u16string::npos;
    if (last) end = text.size();
    std::u16string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    const size_t line_position = position;
    position += line.size() + 1;
    start = end + 1;
    if (const char16_t* marker = section_marker(line)) {
      kind = marker;
    } else if (!kind.empty()) {
      const std::vector<std::u16string> f = split_quoted_fields(line);
      if (is_list_entry(f) && !has_object(model, kind, trim_metadata_text(f[0]))) {
        MetadataObject object;
        object.id = trim_metadata_text(f[0]);
        object.name = trim_metadata_text(f[1]);
        const std::u16string presentation = trim_metadata_text(f[2]);
        object.presentation = presentation.empty() ? object.name : presentation;
        object.synonym = trim_metadata_text(f[3]);
        object.kind = kind;
        object.location = {source.name, static_cast<int32_t>(line_position)};
        model.objects.push_back(std::move(object));
      }
    }
    if (last) break;
  }
}

void build_main_interface(ApplicationModel& model, const std::u16string& stream_name) {
  struct GroupRow {
    const char16_t* name;
    const char16_t* caption;
    const char16_t* kind;
  };
  static const GroupRow kGroups[] = {{u"catalogs", u"Справочники", u"catalog"},
                                     {u"documents", u"Документы", u"document"},
                                     {u"journals", u"Журналы документов", u"journal"},
                                     {u"reports", u"Отчеты", u"report"},
                                     {u"processings", u"Обработки", u"processing"}};
  InterfaceDefinition main;
  main.name = u"main";
  main.caption = u"Основной интерфейс";
  main.location = {stream_name, 0};
  for (const GroupRow& row : kGroups) {
    InterfaceGroup group;
    group.name = row.name;
    group.caption = row.caption;
    group.location = {stream_name, 0};
    for (const MetadataObject& object : model.objects) {
      if (object.kind != row.kind) continue;
      InterfaceCommand command;
      command.id = object.kind + u":" + object.id;
      command.caption = object.presentation.empty() ? object.name : object.presentation;
      command.kind = object.kind;
      command.target = object.id;
      if (object.form_designations.kind.empty()) command.form = object.main_form_name;
      command.action = u"Открыть";
      command.resolved = true;
      command.location = object.location;
      group.commands.push_back(std::move(command));
    }
    if (!group.commands.empty()) main.groups.push_back(std::move(group));
  }
  model.interfaces.push_back(std::move(main));
}

namespace {

struct PrefixRow {
  const char16_t* word;
  const char16_t* group_name;
  const char16_t* group_caption;
  const char16_t* kind;
};

constexpr PrefixRow kPrefixes[] = {
    {u"Справочник", u"catalogs", u"Справочники", u"catalog"},
    {u"Справочники", u"catalogs", u"Справочники", u"catalog"},
    {u"Каталог", u"catalogs", u"Справочники", u"catalog"},
    {u"Документ", u"documents", u"Документы", u"document"},
    {u"Документы", u"documents", u"Документы", u"document"},
    {u"Журнал", u"journals", u"Журналы документов", u"journal"},
    {u"Журналы", u"journals", u"Журналы документов", u"journal"},
    {u"Отчет", u"reports", u"Отчеты", u"report"},
    {u"Отчеты", u"reports", u"Отчеты", u"report"},
    {u"Обработка", u"processing", u"Обработки", u"processing"},
    {u"Обработки", u"processing", u"Обработки", u"processing"},
};

bool ends_reference(char16_t c) {
  return c == 0 || c == u'\r' || c == u'\n' || c == u'"' || c == u';' || c == u'(' || c == u')';
}

}  // namespace

bool match_interface_command(const std::u16string& text, size_t position,
                             ParsedInterfaceCommand& parsed, size_t& end) {
  if (position > 0) {
    const char16_t before = text[position - 1];
    if (is_wide_alnum(before) || before == u'_' || before == u'.') return false;
  }
  size_t stop = std::u16string::npos;
  for (const PrefixRow& row : kPrefixes) {
    const std::u16string pattern = std::u16string(row.word) + u".";
    if (text.compare(position, pattern.size(), pattern) != 0) continue;
    if (stop == std::u16string::npos) {
      stop = position;
      while (stop < text.size() && !ends_reference(text[stop])) ++stop;
    }
    const std::u16string token = trim_metadata_text(text.substr(position, stop - position));
    const size_t first = token.find(u'.');
    const size_t last = token.rfind(u'.');
    if (first == std::u16string::npos || last <= first || last + 1 >= token.size()) continue;
    parsed.group_name = row.group_name;
    parsed.group_caption = row.group_caption;
    parsed.kind = row.kind;
    parsed.object = trim_metadata_text(token.substr(first + 1, last - first - 1));
    parsed.action = trim_metadata_text(token.substr(last + 1));
    end = stop;
    return true;
  }
  return false;
}

InterfaceGroup& find_or_add_interface_group(InterfaceDefinition& interface_definition,
                                            const ParsedInterfaceCommand& parsed,
                                            const std::u16string& resource) {
  for (InterfaceGroup& group : interface_definition.groups) {
    if (group.name == parsed.group_name) return group;
  }
  InterfaceGroup group;
  group.name = parsed.group_name;
  group.caption = parsed.group_caption;
  group.location = {resource, 0};
  interface_definition.groups.push_back(std::move(group));
  return interface_definition.groups.back();
}

namespace {

std::u16string decimal(size_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

bool is_user_command(const InterfaceCommand& command) {
  return command.id.rfind(u"user:", 0) == 0 && command.location.resource.rfind(u"UserDef/", 0) == 0;
}

bool guard_failed(ApplicationModel& model, const MetadataStreamText& source) {
  const SrcLocation at{source.name, 0};
  if (source.truncated) {
    model.add_diagnostic(u"interface-command-stream-truncated",
                         u"Команды интерфейса не применены: передан усечённый поток.", at);
    return true;
  }
  if (source.declared_length != 0 && source.declared_length != source.text.size()) {
    model.add_diagnostic(u"interface-command-stream-size-mismatch",
                         u"Команды интерфейса не применены: размер потока не совпадает.", at);
    return true;
  }
  if (source.text.size() > kMetadataTextLimit) {
    model.add_diagnostic(u"interface-command-stream-limit",
                         u"Команды интерфейса не применены: поток превышает безопасный лимит.", at);
    return true;
  }
  return false;
}

// Resolves the command against the model; false (with a diagnostic) when it stays unresolved.
bool resolve_command(ApplicationModel& model, const ParsedInterfaceCommand& parsed,
                     InterfaceCommand& command) {
  if (parsed.action != u"Открыть" && parsed.action != u"Ввести") {
    model.add_diagnostic(u"interface-command-action-unsupported",
                         u"неподдерживаемое действие интерфейса: " + parsed.action,
                         command.location);
    return false;
  }
  const MetadataObject* target = model.find_object_folded(parsed.kind, parsed.object);
  if (target == nullptr) {
    model.add_diagnostic(u"interface-command-target-unresolved",
                         u"команда интерфейса не разрешена в объект метаданных: " + parsed.object,
                         command.location);
    return false;
  }
  command.target = target->id;
  if (parsed.action == u"Ввести" && !target->main_form_id.empty()) {
    command.form = target->main_form_id;
  } else if (target->form_designations.kind.empty()) {
    command.form = target->main_form_name;
  }
  command.resolved = true;
  return true;
}

bool same_command(const InterfaceCommand& a, const InterfaceCommand& b) {
  return a.location.resource == b.location.resource && a.kind == b.kind && a.caption == b.caption &&
         a.target == b.target && a.resolved == b.resolved;
}

}  // namespace

InterfaceCommandCounts apply_interface_commands(ApplicationModel& model,
                                                const MetadataStreamText& source) {
  InterfaceCommandCounts counts;
  if (!model.indexable || model.interfaces.empty()) return counts;
  if (guard_failed(model, source)) return counts;
  const std::u16string& text = source.text;
  size_t p = 0;
  while (p < text.size()) {
    ParsedInterfaceCommand parsed;
    size_t end = 0;
    if (!match_interface_command(text, p, parsed, end)) {
      ++p;
      continue;
    }
    ++counts.recognised;
    InterfaceGroup& group =
        find_or_add_interface_group(model.interfaces.front(), parsed, source.name);
    InterfaceCommand command;
    command.id =
        u"user:" + parsed.kind + u":" + parsed.object + u":" + parsed.action + u":" + decimal(p);
    command.caption = parsed.object + u" \u2014 " + parsed.action;
    command.kind = parsed.kind;
    command.action = parsed.action;
    command.location = {source.name, static_cast<int32_t>(p)};
    if (resolve_command(model, parsed, command)) {
      ++counts.applied;
      std::erase_if(group.commands, [&](const InterfaceCommand& c) {
        return c.resolved && c.kind == command.kind && c.target == command.target &&
               !is_user_command(c);
      });
    } else {
      ++counts.unresolved;
    }
    const bool duplicate =
        std::any_of(group.commands.begin(), group.commands.end(),
                    [&](const InterfaceCommand& c) { return same_command(c, command); });
    if (!duplicate) group.commands.push_back(std::move(command));
    p = end > p ? end : p + 1;
  }
  return counts;
}

InterfaceCommandCounts apply_interface_command_text(ApplicationModel& model,
                                                    const std::u16string& text,
                                                    const std::u16string& name) {
  MetadataStreamText source;
  source.name = name;
  source.text = text;
  return apply_interface_commands(model, source);
}

}  // namespace pelmora77::application
