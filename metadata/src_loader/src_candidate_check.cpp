// The candidate index check: a narrower, sequential reading of the object list and the files it
// depends on.
#include "metadata/src_loader/src_candidate_check.h"

#include <map>
#include <set>

#include "metadata/model/name_keys.h"
#include "metadata/src_loader/object_list_entries.h"
#include "metadata/src_loader/object_structure_reader.h"
#include "metadata/src_loader/src_journal_definition.h"
#include "metadata/src_loader/src_model_loader.h"
#include "metadata/src_loader/src_tree_files.h"
#include "metadata/src_model/src_property_tree.h"
#include "metadata/src_model/src_text.h"

namespace pelmora77::application {
namespace {

using CandidateState = ObjectListState;

std::u16string read_object_line(const std::u16string& id, const std::u16string& identity,
                                const std::vector<std::u16string>& segments,
                                const std::u16string& kind, CandidateState& state,
                                ApplicationModel& model) {
  if (segments.size() == 2) return add_listed_object(id, segments, kind, state, model);
  std::u16string error;
  MetadataObject* listed = find_listed_object(segments, state, model, &error);
  if (listed == nullptr) return error;
  MetadataObject& object = *listed;
  if (segments.size() == 3) return add_listed_attribute(id, identity, segments, object, state);
  if (segments.size() != 4 || segments[2] != u"Form") return {};
  if (kind == u"catalog" || kind == u"journal") {
    object.form_designations.forms.push_back({id, segments[3], identity, next_location(state)});
  } else if (segments[3] == u"ФормаЭлемента" || segments[3] == u"ФормаДокумента" ||
             segments[3] == u"ФормаОбъекта") {
    object.main_form_id = id;
  }
  return {};
}

std::u16string read_candidate_line(const std::u16string& line, CandidateState& state,
                                   ApplicationModel& model) {
  const auto tokens = split_src_tokens(line);
  if (tokens.size() != 2) {
    if (trim_src_text(line).empty()) return {};
    return u"Src: повреждённая строка ОбъектыМетаданных.txt";
  }
  const std::u16string& id = tokens[0];
  const std::u16string& identity = tokens[1];
  if (!is_src_metadata_id(id) || !state.ids.insert(id).second ||
      !state.identities.emplace(identity, id).second) {
    return u"Src: повреждённая или повторяющаяся идентичность " + identity;
  }
  const auto segments = split_identity(identity);
  if (segments.size() < 2) return {};
  if (skip_unsupported_identity(segments, state.display_path, state.ordinal, model)) return {};
  if (segments[0] == u"ОбщийРеквизитДокумента" && segments.size() == 2) {
    return add_common_attribute(id, segments[1], state, model);
  }
  const std::u16string kind = kind_from_russian_word(segments[0]);
  if (kind.empty()) return {};
  return read_object_line(id, identity, segments, kind, state, model);
}

// The checks after the object list; the failure message, empty when all passed.
std::u16string check_tree_files(ApplicationModel& model, source::SrcWorkspace& context,
                                CandidateState& state) {
  for (auto& object : model.objects) {
    if (object.kind != u"catalog" && object.kind != u"document" && object.kind != u"journal") {
      continue;
    }
    if (!read_object_structure(state.identities, context, object, true, nullptr)) {
      return u"Src: отсутствует или повреждена структура объекта " + object.kind + u"." +
             object.name;
    }
  }
  if (!read_src_common_document_fields(context, &model)) {
    return u"Src: общие реквизиты документов не инициализированы";
  }
  JournalMembers members;
  assign_documents_to_journals(members, context, model, {});
  for (const auto& object : model.objects) {
    if (object.kind != u"journal") continue;
    JournalDefinition definition =
        read_src_journal_definition(context, model, object, state.display_path, &members);
    if (!definition.membership_resolved || !definition.columns_resolved) {
      model.add_diagnostic(
          u"src-journal-definition-partial",
          u"Журнал объявлен, но его состав или дополнительные поля описаны не полностью.",
          {object_structure_path(object), 0});
    }
    model.journals.push_back(std::move(definition));
  }
  if (!read_src_enumerations(context, state.identities, &model)) {
    return u"Src: перечисления не разрешены по Перечисления.mdp";
  }
  if (!read_src_constants(context, state.identities, &model)) {
    return u"Src: константы не разрешены по Константы.mdp";
  }
  if (!read_src_numberers(context, state.identities, &model)) {
    return u"Src: нумераторы не разрешены по Нумераторы.mdp";
  }
  if (!read_src_selection_criteria(context, state.identities, &model)) {
    return u"Src: графы отбора не разрешены по ГрафыОтбораДокументов.mdp";
  }
  return {};
}

}  // namespace

void check_src_candidate_index(ApplicationModel& model, source::SrcWorkspace& context) {
  model = ApplicationModel{};
  CandidateState state;
  std::u16string text;
  if (!context.valid ||
      !source::read_src_resource(context, u"ОбъектыМетаданных.txt", &text, &state.display_path)) {
    model.status_text =
        context.last_error.empty() ? u"Src: ОбъектыМетаданных.txt не найден" : context.last_error;
    return;
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    std::u16string error = read_candidate_line(line, state, model);
    if (!error.empty()) {
      model.status_text = std::move(error);
      return;
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  std::u16string error = check_tree_files(model, context, state);
  if (!error.empty()) {
    model.status_text = std::move(error);
    return;
  }
  model.indexable = !model.objects.empty();
  if (!model.indexable) {
    model.status_text = u"Src: ОбъектыМетаданных.txt не содержит прикладных объектов";
  }
}

}  // namespace pelmora77::application
