// The journal list filter: name resolution, value conversion and the filter commands.
#include "data/dbf/reads/journal_filter.h"

#include <algorithm>

#include "core/text/text.h"
#include "core/value/applied/value_reference.h"

namespace pelmora77::journal_filter {

namespace {

char16_t fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
  if (c >= u'а' && c <= u'я') return static_cast<char16_t>(c - u'а' + u'А');
  if (c == u'ё') return u'Ё';
  return c;
}

bool is_document(const application::MetadataObject& object) { return object.kind == u"document"; }

const application::JournalDefinition* find_journal(const application::ApplicationModel& model,
                                                   const std::u16string& name) {
  for (const application::JournalDefinition& journal : model.journals) {
    if (journal.name == name) return &journal;
  }
  return nullptr;
}

bool lists_document(const application::JournalDefinition& journal, const std::u16string& id) {
  return std::find(journal.member_document_ids.begin(), journal.member_document_ids.end(), id) !=
         journal.member_document_ids.end();
}

bool belongs(const application::JournalDefinition& journal,
             const application::MetadataObject& object) {
  return journal.includes_all_documents || lists_document(journal, object.id);
}

const application::MetadataObject* find_document(const application::ApplicationModel& model,
                                                 const std::u16string& id) {
  for (const application::MetadataObject& object : model.objects) {
    if (is_document(object) && object.id == id) return &object;
  }
  return nullptr;
}

const application::MetadataParameter* attribute_by_id(const application::MetadataObject& object,
                                                      const std::u16string& id) {
  for (const application::MetadataParameter& attribute : object.attributes) {
    if (attribute.id == id) return &attribute;
  }
  return nullptr;
}

ResolvedJournalField resolved(const std::u16string& id,
                              const application::MetadataParameter* definition) {
  return {field::LogicalFieldRef::attribute_field(id), definition};
}

// Fields that several sources name: the same attribute (and column) every time, or nothing.
struct Recorded {
  const application::MetadataParameter* attribute = nullptr;
  std::u16string column;
  bool has_column = false;
  bool conflict = false;

  void add(const application::MetadataParameter* found, const std::u16string* column_id) {
    if (attribute != nullptr && attribute->id != found->id) conflict = true;
    if (column_id != nullptr && has_column && column != *column_id) conflict = true;
    attribute = found;
    if (column_id != nullptr) {
      column = *column_id;
      has_column = true;
    }
  }
};

std::optional<ResolvedJournalField> from_criteria(const application::ApplicationModel& model,
                                                  const application::JournalDefinition& journal,
                                                  const std::u16string& name) {
  const application::SelectionCriterionDefinition* criterion = nullptr;
  for (const application::SelectionCriterionDefinition& candidate : model.selection_criteria) {
    if (names_equal_folded(candidate.name, name) ||
        (!candidate.synonym.empty() && names_equal_folded(candidate.synonym, name))) {
      criterion = &candidate;
      break;
    }
  }
  if (criterion == nullptr || criterion->id.empty()) return std::nullopt;
  for (const application::SelectionCriterionReference& reference : criterion->references) {
    const application::MetadataObject* document = nullptr;
    for (const application::MetadataObject& object : model.objects) {
      if (document_matches_qualified_name(reference.target, object) && belongs(journal, object)) {
        document = &object;
        break;
      }
    }
    if (document == nullptr) continue;
    const application::MetadataParameter* attribute = attribute_by_id(*document, reference.id);
    if (attribute != nullptr && !attribute->id.empty()) return resolved(criterion->id, attribute);
  }
  return std::nullopt;
}

// Columns of both lists whose id or names equal the filter name; nullopt inside when they name
// different fields.
std::optional<std::optional<ResolvedJournalField>> from_columns(
    const application::ApplicationModel& model, const application::JournalDefinition& journal,
    const std::u16string& name) {
  Recorded recorded;
  for (const auto* list : {&journal.columns, &journal.general_fields}) {
    for (const application::JournalColumnDefinition& column : *list) {
      if (!names_equal_folded(column.id, name) && !names_equal_folded(column.name, name) &&
          !names_equal_folded(column.display_name, name)) {
        continue;
      }
      for (const application::JournalColumnSource& source : column.sources) {
        const application::MetadataObject* document = find_document(model, source.document_id);
        const application::MetadataParameter* attribute =
            document == nullptr ? nullptr : attribute_by_id(*document, source.field_id);
        if (attribute == nullptr || attribute->id.empty()) continue;
        recorded.add(attribute, &column.id);
        if (recorded.conflict) return std::nullopt;
      }
    }
  }
  if (recorded.attribute == nullptr) return std::optional<ResolvedJournalField>();
  return std::optional<ResolvedJournalField>(resolved(recorded.column, recorded.attribute));
}

std::optional<ResolvedJournalField> from_documents(const application::ApplicationModel& model,
                                                   const application::JournalDefinition& journal,
                                                   const std::u16string& name) {
  Recorded recorded;
  for (const application::MetadataObject& object : model.objects) {
    if (!is_document(object) || !lists_document(journal, object.id)) continue;
    const application::MetadataParameter* attribute = nullptr;
    for (const application::MetadataParameter& candidate : object.attributes) {
      if (names_equal_folded(candidate.name, name)) {
        attribute = &candidate;
        break;
      }
    }
    if (attribute == nullptr || attribute->id.empty()) continue;
    recorded.add(attribute, nullptr);
    if (recorded.conflict) return std::nullopt;
  }
  if (recorded.attribute == nullptr) return std::nullopt;
  return resolved(recorded.attribute->id, recorded.attribute);
}

bool is_undefined(const module::RuntimeValue& value) {
  return value.kind() == module::runtime_kind::none && value.typed() == nullptr;
}

CommandResult succeeded() { return {true, "ok", std::nullopt, {}, std::nullopt}; }
CommandResult failed(std::string code) {
  return {false, std::move(code), std::nullopt, {}, std::nullopt};
}

// The condition replaces the one on the same field, or is appended.
void store(JournalFilterState& state, data::ListFilterEntry condition, CommandResult& result) {
  for (data::ListFilterEntry& existing : state.conditions) {
    if (existing.field && condition.field && *existing.field == *condition.field) {
      result.previous_condition = existing;
      existing = std::move(condition);
      return;
    }
  }
  state.conditions.push_back(std::move(condition));
}

std::string decimal(int64_t number) { return std::to_string(number); }

}  // namespace

bool names_equal_folded(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool is_enumeration_attribute(const application::MetadataParameter& attribute) {
  return names_equal_folded(attribute.reference_kind, u"Перечисление") ||
         names_equal_folded(attribute.reference_kind, u"enumeration");
}

bool document_matches_qualified_name(std::u16string_view text,
                                     const application::MetadataObject& object) {
  constexpr std::u16string_view prefix = u"Документ.";
  if (!is_document(object) || text.size() <= prefix.size() ||
      text.substr(0, prefix.size()) != prefix) {
    return false;
  }
  std::u16string_view kind = text.substr(prefix.size());
  kind = kind.substr(0, kind.find(u'.'));
  return !kind.empty() && names_equal_folded(kind, object.name);
}

std::optional<ResolvedJournalField> resolve_journal_field(
    const application::ApplicationModel* model, const std::u16string& journal_name,
    const std::u16string& name) {
  if (model == nullptr) return std::nullopt;
  const application::JournalDefinition* journal = find_journal(*model, journal_name);
  if (journal != nullptr) {
    if (auto found = from_criteria(*model, *journal, name)) return found;
  }
  for (const application::MetadataParameter& attribute : model->common_attributes) {
    if (!names_equal_folded(attribute.name, name)) continue;
    if (!attribute.id.empty()) return resolved(attribute.id, &attribute);
    break;
  }
  if (journal == nullptr) return std::nullopt;
  const std::optional<std::optional<ResolvedJournalField>> column =
      from_columns(*model, *journal, name);
  if (!column) return std::nullopt;  // two columns name different fields
  if (*column) return *column;
  return from_documents(*model, *journal, name);
}

std::optional<ResolvedJournalField> resolve_journal_field_by_enumeration(
    const application::ApplicationModel* model, const std::u16string& journal_name,
    const module::RuntimeValue& value) {
  const value::SharedV7Value& typed = value.typed();
  if (typed == nullptr || typed->kind != value::kind::enumeration || !typed->has_reference ||
      typed->reference.metadata.empty() || model == nullptr) {
    return std::nullopt;
  }
  const application::JournalDefinition* journal = find_journal(*model, journal_name);
  if (journal == nullptr) return std::nullopt;
  Recorded recorded;
  for (const application::JournalColumnDefinition& column : journal->columns) {
    for (const application::JournalColumnSource& source : column.sources) {
      const application::MetadataObject* document = find_document(*model, source.document_id);
      const application::MetadataParameter* attribute =
          document == nullptr ? nullptr : attribute_by_id(*document, source.field_id);
      if (attribute == nullptr || !is_enumeration_attribute(*attribute) ||
          attribute->reference_target != typed->reference.metadata) {
        continue;
      }
      recorded.add(attribute, &column.id);
      if (recorded.conflict) return std::nullopt;
    }
  }
  if (recorded.attribute == nullptr) return std::nullopt;
  return resolved(recorded.column, recorded.attribute);
}

std::unique_ptr<JournalFilterState> make_journal_filter_state(
    const application::ApplicationModel* model, std::u16string journal_name,
    std::optional<FilterHooks> hooks) {
  auto state = std::make_unique<JournalFilterState>();
  state->model = model;
  state->journal_name = std::move(journal_name);
  state->hooks = std::move(hooks);
  return state;
}

void rebind_model(JournalFilterState& state, const application::ApplicationModel* model) {
  state.model = model;
}

std::optional<value::V7Value> convert_by_attribute(const application::MetadataParameter* attribute,
                                                   const module::RuntimeValue& value) {
  if (attribute == nullptr) return std::nullopt;
  const value::SharedV7Value& typed = value.typed();
  if (is_enumeration_attribute(*attribute)) {
    if (typed == nullptr || typed->kind != value::kind::enumeration || !typed->has_reference ||
        !value::reference_is_well_formed(value::kind::enumeration, typed->reference)) {
      return std::nullopt;
    }
    const value::Reference& reference = typed->reference;
    if (!attribute->reference_target.empty() && attribute->reference_target != reference.metadata) {
      return std::nullopt;
    }
    const bool named = reference.identity_mode == value::identity_mode::none &&
                       !reference.logical.empty() && reference.storage.empty();
    if (!reference.empty && !named) return std::nullopt;
    return *typed;
  }
  const std::u16string& code = attribute->type_code;
  if (names_equal_folded(code, u"Число") || names_equal_folded(code, u"Number") || code == u"N") {
    if (typed != nullptr && typed->kind == value::kind::number) return *typed;
    if (value.kind() != module::runtime_kind::integer) return std::nullopt;
    value::V7Value number;
    number.kind = value::kind::number;
    const std::string digits = decimal(value.integer());
    number.number.assign(digits.begin(), digits.end());
    return number;
  }
  if (names_equal_folded(code, u"Булево") || names_equal_folded(code, u"Boolean")) {
    if (typed != nullptr && typed->kind == value::kind::boolean) return *typed;
    if (value.kind() != module::runtime_kind::boolean) return std::nullopt;
    value::V7Value flag;
    flag.kind = value::kind::boolean;
    flag.boolean = value.boolean();
    return flag;
  }
  if (typed == nullptr) return std::nullopt;
  const bool catalog_typed = names_equal_folded(attribute->reference_kind, u"catalog") ||
                             names_equal_folded(attribute->reference_kind, u"Справочник") ||
                             names_equal_folded(code, u"B");
  if (typed->has_reference && catalog_typed) {
    if (typed->reference.object_kind != u"catalog" || !typed->holds_well_formed_reference() ||
        (!attribute->reference_target.empty() &&
         attribute->reference_target != typed->reference.metadata)) {
      return std::nullopt;
    }
    return *typed;
  }
  if (typed->kind == value::kind::scalar || typed->kind == value::kind::string ||
      typed->kind == value::kind::text) {
    return *typed;
  }
  return std::nullopt;
}

std::optional<value::V7Value> convert_for_field(const JournalFilterState& state,
                                                const ResolvedJournalField& resolved_field,
                                                const module::RuntimeValue& value) {
  if (state.hooks && state.hooks->convert) {
    ConvertResult converted = state.hooks->convert(resolved_field.field, value);
    if (converted.ok && converted.value) return std::move(converted.value);
    return std::nullopt;
  }
  return convert_by_attribute(resolved_field.definition, value);
}

CommandResult set_filter(JournalFilterState& state, const std::u16string& name,
                         const module::RuntimeValue& value) {
  if (name.empty()) {
    state.conditions.clear();
    state.current_filter.reset();
    return succeeded();
  }
  if (state.hooks && state.hooks->resolve) {
    ResolveResult field = state.hooks->resolve(name);
    if (!field.ok) {
      return failed(field.error.empty() ? "journal-filter-field-resolve-failed" : field.error);
    }
    if (field.field) {
      if (!state.hooks->convert) return failed("journal-filter-value-converter-unavailable");
      ConvertResult converted = state.hooks->convert(*field.field, value);
      if (!converted.ok || !converted.value) {
        return failed(converted.error.empty() ? "journal-filter-value-convert-failed"
                                              : converted.error);
      }
      CommandResult result = succeeded();
      store(state, {field.field, {}, std::move(converted.value)}, result);
      state.current_filter.emplace(name, value);
      return result;
    }
  }
  if (is_undefined(value)) {
    if (state.model == nullptr) return failed("journal-model-unavailable");
    if (const application::JournalDefinition* journal =
            find_journal(*state.model, state.journal_name)) {
      for (const application::MetadataObject& object : state.model->objects) {
        if (!is_document(object) || !names_equal_folded(object.name, name) ||
            !belongs(*journal, object)) {
          continue;
        }
        data::ListFilterEntry condition{field::LogicalFieldRef::standard_field(10), object.id,
                                        std::nullopt};
        CommandResult result = succeeded();
        store(state, std::move(condition), result);
        state.current_filter.emplace(name, value);
        return result;
      }
    }
  }
  std::optional<ResolvedJournalField> field =
      resolve_journal_field(state.model, state.journal_name, name);
  if (!field) field = resolve_journal_field_by_enumeration(state.model, state.journal_name, value);
  if (!field) return failed("journal-filter-field-unresolved");
  std::optional<value::V7Value> converted = convert_by_attribute(field->definition, value);
  if (!converted) {
    const application::MetadataParameter& definition = *field->definition;
    std::string code =
        "journal-filter-value-type-mismatch;field-id=" + to_ascii_lossy(definition.id) +
        ";expected-reference-id=" + to_ascii_lossy(definition.reference_target) +
        ";runtime-kind=" + decimal(value.kind());
    if (const value::SharedV7Value& typed = value.typed()) {
      code += ";typed-kind=" + decimal(typed->kind) +
              ";actual-reference-id=" + to_ascii_lossy(typed->reference.metadata) +
              ";reference=" + (typed->has_reference ? "1" : "0");
    }
    return failed(std::move(code));
  }
  CommandResult result = succeeded();
  store(state, {field->field, {}, std::move(converted)}, result);
  state.current_filter.emplace(name, value);
  return result;
}

CommandResult set_kinds_of_selection(JournalFilterState& state, const std::u16string& list) {
  CommandResult result = succeeded();
  result.previous_kinds = state.kinds_of_selection;
  state.kinds_of_selection = list;
  state.kinds_of_selection_set = true;
  return result;
}

bool kinds_of_selection_allows(const JournalFilterState& state,
                               const std::vector<std::u16string>& names, bool applies) {
  if (!state.kinds_of_selection_set) return true;
  if (!applies) return false;
  if (trim_blank_characters(state.kinds_of_selection) == u"*") return true;
  std::u16string_view rest = state.kinds_of_selection;
  while (true) {
    const size_t comma = rest.find(u',');
    const std::u16string piece = trim_blank_characters(rest.substr(0, comma));
    if (!piece.empty()) {
      for (const std::u16string& name : names) {
        if (names_equal_folded(piece, name)) return true;
      }
    }
    if (comma == std::u16string_view::npos) return false;
    rest = rest.substr(comma + 1);
  }
}

namespace {

// The bookmark of a field with its enumerated tabs, before a current value is chosen.
BookmarkState new_bookmark(const field::LogicalFieldRef& field, const std::u16string& name,
                           std::vector<module::RuntimeValue> values, bool enumeration_flag,
                           bool use_given_value) {
  BookmarkState bookmark;
  bookmark.field = field;
  bookmark.name = name;
  bookmark.values = std::move(values);
  bookmark.enumeration_flag = enumeration_flag;
  bookmark.use_given_value = use_given_value;
  return bookmark;
}

// Stores the bookmark and answers with the result that already carries the replaced one.
CommandResult store_bookmark(JournalFilterState& state, BookmarkState bookmark,
                             CommandResult result) {
  state.bookmark = std::move(bookmark);
  return result;
}

std::string hook_error(const std::string& error, const char* fallback) {
  return error.empty() ? std::string(fallback) : error;
}

}  // namespace

CommandResult set_bookmark(JournalFilterState& state, const std::u16string& name,
                           bool enumeration_flag, bool use_given_value,
                           const module::RuntimeValue& value) {
  CommandResult result = succeeded();
  result.previous_bookmark = state.bookmark;
  if (name.empty()) {
    state.bookmark.reset();
    return result;
  }
  const FilterHooks* hooks = state.hooks ? &*state.hooks : nullptr;
  // The field, and the convert step of the built-in resolution when there was one.
  std::optional<ResolvedJournalField> built_in;
  std::optional<field::LogicalFieldRef> field;
  if (hooks != nullptr && hooks->resolve) {
    ResolveResult resolved_name = hooks->resolve(name);
    if (!resolved_name.ok) {
      return failed(hook_error(resolved_name.error, "journal-bookmark-field-resolve-failed"));
    }
    field = std::move(resolved_name.field);
    if (field && !hooks->enumerate_bookmark_values) {
      return failed("journal-bookmark-enumerator-unavailable");
    }
  }
  if (!field) {
    built_in = resolve_journal_field(state.model, state.journal_name, name);
    if (!built_in) {
      built_in = resolve_journal_field_by_enumeration(state.model, state.journal_name, value);
    }
    if (!built_in) return failed("journal-bookmark-field-unresolved");
    field = built_in->field;
    if (hooks == nullptr || !hooks->enumerate_bookmark_values) {
      // Without an enumerator the given value is the one tab.
      std::optional<value::V7Value> converted = convert_for_field(state, *built_in, value);
      if (!converted) return failed("journal-bookmark-value-type-mismatch");
      BookmarkState bookmark = new_bookmark(*field, name, {}, enumeration_flag, use_given_value);
      bookmark.current_value = value;
      bookmark.condition = {*field, {}, std::move(converted)};
      return store_bookmark(state, std::move(bookmark), std::move(result));
    }
  }
  BookmarkValuesResult listed = hooks->enumerate_bookmark_values(*field, enumeration_flag);
  if (!listed.ok) return failed(hook_error(listed.error, "journal-bookmark-enumerate-failed"));
  BookmarkState bookmark =
      new_bookmark(*field, name, std::move(listed.values), enumeration_flag, use_given_value);
  if (!use_given_value && bookmark.values.empty()) {
    bookmark.has_current = false;
    return store_bookmark(state, std::move(bookmark), std::move(result));
  }
  const module::RuntimeValue current = use_given_value ? value : bookmark.values.front();
  std::optional<value::V7Value> converted;
  if (built_in) {
    converted = convert_for_field(state, *built_in, current);
    if (!converted) return failed("journal-bookmark-value-type-mismatch");
  } else {
    if (!hooks->convert) return failed("journal-bookmark-value-converter-unavailable");
    ConvertResult hooked = hooks->convert(*field, current);
    if (!hooked.ok || !hooked.value) {
      return failed(hook_error(hooked.error, "journal-bookmark-value-convert-failed"));
    }
    converted = std::move(hooked.value);
  }
  bookmark.current_value = current;
  bookmark.condition = {*field, {}, std::move(converted)};
  return store_bookmark(state, std::move(bookmark), std::move(result));
}

CommandResult set_bookmark_from_arguments(JournalFilterState& state,
                                          const std::vector<module::RuntimeValue>& arguments) {
  if (arguments.empty() || arguments.size() > 4 ||
      arguments[0].kind() != module::runtime_kind::text) {
    return failed("journal-filter-arguments-invalid");
  }
  bool flags[2] = {false, false};
  for (size_t i = 1; i < 3 && i < arguments.size(); ++i) {
    const module::RuntimeValue& flag = arguments[i];
    if (flag.kind() == module::runtime_kind::integer) {
      flags[i - 1] = flag.integer() != 0;
    } else if (flag.kind() == module::runtime_kind::boolean) {
      flags[i - 1] = flag.boolean();
    } else if (!is_undefined(flag)) {
      return failed("journal-bookmark-flag-invalid");
    }
  }
  const std::string_view name = arguments[0].text();
  return set_bookmark(state, utf8_to_utf16(std::string(name)), flags[0], flags[1],
                      arguments.size() > 3 ? arguments[3] : module::RuntimeValue());
}

std::vector<data::ListFilterEntry> effective_conditions(
    const JournalFilterState& state, const std::vector<data::ListFilterEntry>& extra) {
  std::vector<data::ListFilterEntry> conditions = extra;
  conditions.insert(conditions.end(), state.conditions.begin(), state.conditions.end());
  if (state.bookmark && state.bookmark->has_current && state.bookmark->condition.typed) {
    conditions.push_back(state.bookmark->condition);
  }
  return conditions;
}

std::string to_ascii_lossy(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t c : text) bytes.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return bytes;
}

std::u16string trim_blank_characters(std::u16string_view text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  size_t first = 0;
  size_t last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return std::u16string(text.substr(first, last - first));
}

}  // namespace pelmora77::journal_filter
