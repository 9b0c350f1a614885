// Planning pieces of list and journal reads (see the header).
#include "data/dbf/reads/list_read_planning.h"

#include <algorithm>
#include <cstdio>

#include "core/text/text.h"
#include "core/value/dates/calendar_date.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/provider_lookups.h"
#include "data/dbf/values/field_value_text.h"
#include "data/dbf/values/identity_text.h"
#include "data/dbf/values/storage_value_tests.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/dbf_table.h"
#include "storage/dbf/row_selection.h"
#include "storage/images/data_dictionary_map.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

constexpr int32_t kDocumentKindField = 10;
constexpr uint32_t kTwoDigitYearStart = 1950;

bool fail(ListPlanningContext& context, const char16_t* code, std::u16string message) {
  context.result.code = code;
  context.result.message = std::move(message);
  return false;
}

const std::vector<database::Field>& layout_of(const ListPlanningContext& context) {
  static const std::vector<database::Field> none;
  return context.layout != nullptr ? *context.layout : none;
}

bool resolve_stored(const ListPlanningContext& context, const field::LogicalFieldRef& field,
                    int32_t object_kind_code, LogicalFieldRoute& route) {
  std::u16string error;
  return resolve_logical_field_route(layout_of(context), field, object_kind_code,
                                     context.object_identity, context.model, context.bindings,
                                     &route, &error) &&
         !route.not_stored;
}

bool is_decimal_digits(const std::u16string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::u16string lower(const std::u16string& text) {
  return value::to_lower_case(text.data(), text.size());
}

// The row's value of the column as a typed value: a date for a date column, else its text.
value::V7Value row_value(const database::Field& field, const database::FieldValue& stored) {
  value::V7Value result;
  const std::u16string text = field_value_to_text(stored);
  if (field.type == 'D' || field.type == 'd') {
    result.kind = value::kind::date;
    result.date = text;
    return result;
  }
  result.kind = value::kind::string;
  result.text = text;
  return result;
}

std::string trim_spaces(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::optional<int32_t> ordered_comparison(int32_t kind) {
  if (kind >= comparison::equal && kind <= comparison::greater_or_equal) return kind;
  return std::nullopt;
}

bool check_list_filter(ListPlanningContext& context, const ListFilter& filter) {
  if (!filter_value_text(filter.value)) {
    return fail(context, u"filter-value-invalid",
                u"типизированное значение фильтра не кодируется для provider");
  }
  if (!filter.use) return true;
  LogicalFieldRoute route;
  if (!resolve_stored(context, filter.field, context.object_kind_code, route)) {
    return fail(context, u"logical-field-unresolved",
                u"логическое поле фильтра не разрешено в подтверждённой схеме");
  }
  return true;
}

bool add_journal_filter(ListPlanningContext& context, const ListFilter& filter) {
  if (!filter.use) return true;
  const std::optional<std::string> text = filter_value_text(filter.value);
  if (!text) {
    return fail(context, u"filter-value-invalid",
                u"типизированное значение фильтра не кодируется для provider");
  }
  LogicalFieldRoute route;
  if (!resolve_stored(context, filter.field, object_kind::journal, route) || route.column.empty()) {
    if (add_journal_selection_filter(context, filter)) return true;
    return fail(context, u"logical-field-unresolved",
                u"логическое поле фильтра журнала не разрешено");
  }
  std::string value = *text;
  if (filter.field.kind == field::form::standard && filter.field.number == kDocumentKindField) {
    const std::u16string selector = utf8_to_utf16(*text);
    const std::u16string kind = document_kind_filter_text(selector, context.model);
    if (kind.empty()) {
      return fail(context, u"provider-unavailable",
                  u"metadata id вида документа не является подтвержденным десятичным id;field=" +
                      describe_storage_route(filter.field) + u";selector=" + selector);
    }
    value = utf16_to_utf8(kind);
  }
  if (!add_column_condition(context, route.column, comparison::equal, value) &&
      !add_journal_selection_filter(context, filter)) {
    return fail(context, u"provider-unavailable", u"logical-field-unresolved");
  }
  return true;
}

void add_document_filter_column(ListPlanningContext& context, const std::u16string& document_kind,
                                const field::LogicalFieldRef& field) {
  if (context.model == nullptr || context.tables == nullptr) return;
  const application::MetadataParameter* attribute =
      find_attribute_by_id(*context.model, u"document", document_kind, field);
  if (attribute == nullptr) return;
  const bool line = attribute->table_part;
  const std::u16string* path = line ? context.tables->find_document_lines_table(document_kind)
                                    : context.tables->find_document_table(document_kind);
  if (path == nullptr) return;
  std::vector<database::Field> layout;
  try {
    layout = database::read_table(database::to_fs_path(*path), false).fields;
  } catch (const std::exception&) {
    return;  // a table that cannot be read carries no filter column
  }
  LogicalFieldRoute route;
  std::u16string error;
  const int32_t owner = line ? object_kind::document_lines : object_kind::document_header;
  if (!resolve_logical_field_route(layout, field, owner, document_kind, context.model,
                                   context.bindings, &route, &error) ||
      route.not_stored || route.outside_row || route.column.empty() ||
      find_dbf_field(layout, route.column) < 0) {
    return;
  }
  if (line) {
    context.filter_columns.lines[document_kind].push_back(route.column);
  } else {
    context.filter_columns.header[document_kind] = route.column;
  }
}

bool add_journal_selection_filter(ListPlanningContext& context, const ListFilter& filter) {
  if (context.model == nullptr || context.model->selection_criteria.empty() || !filter.use ||
      filter.field.kind != field::form::attribute) {
    return false;
  }
  context.filter_columns = {};
  const SelectionFieldMembers* prepared = nullptr;
  for (const auto* map :
       {&context.prepared_selection_fields, &context.prepared_selection_fields_2}) {
    const auto found = map->find(filter.field.name);
    if (found != map->end()) {
      prepared = &found->second;
      break;
    }
  }
  if (prepared != nullptr) {
    for (const auto& [kind, attribute] : *prepared) {
      add_document_filter_column(context, kind, attribute);
    }
  } else {
    const application::SelectionCriterionDefinition* criterion = nullptr;
    for (const auto& candidate : context.model->selection_criteria) {
      if (candidate.id == filter.field.name) criterion = &candidate;
      if (criterion != nullptr) break;
    }
    if (criterion == nullptr) return false;
    const application::JournalDefinition* journal =
        application::find_journal_definition(context.model->journals, context.object_identity);
    const bool explicit_members = journal != nullptr && !journal->includes_all_documents &&
                                  !journal->member_document_ids.empty();
    for (const application::SelectionCriterionReference& member : criterion->references) {
      for (const application::MetadataObject& document : context.model->objects) {
        if (document.kind != u"document") continue;
        if (explicit_members &&
            std::find(journal->member_document_ids.begin(), journal->member_document_ids.end(),
                      document.id) == journal->member_document_ids.end()) {
          continue;
        }
        const bool declares =
            std::any_of(document.attributes.begin(), document.attributes.end(),
                        [&](const application::MetadataParameter& a) { return a.id == member.id; });
        if (declares) {
          add_document_filter_column(context, document.id,
                                     field::LogicalFieldRef::attribute_field(member.id));
        }
      }
    }
  }
  if (context.filter_columns.header.empty() && context.filter_columns.lines.empty()) return false;
  context.selection_filters.push_back(
      {filter.field, filter.value, std::move(context.filter_columns)});
  context.filter_columns = {};
  return true;
}

bool add_column_condition(ListPlanningContext& context, const std::u16string& column,
                          int32_t comparison_kind, const std::string& value) {
  const int32_t index = find_dbf_field(layout_of(context), column);
  if (index < 0) return false;
  context.conditions.push_back(
      {layout_of(context)[static_cast<size_t>(index)].name, comparison_kind, value});
  return true;
}

void add_projected_column(ListPlanningContext& context, const std::string& column) {
  const std::u16string wide(column.begin(), column.end());
  if (find_dbf_field(layout_of(context), wide) >= 0 &&
      std::find(context.projection.begin(), context.projection.end(), column) ==
          context.projection.end()) {
    context.projection.push_back(column);
  }
}

void add_projected_column(ListPlanningContext& context, const std::u16string& column) {
  if (column.empty()) return;
  add_projected_column(context, utf16_to_utf8(column));
}

bool add_sort_column(ListPlanningContext& context, const std::u16string& column, bool descending) {
  const int32_t index = find_dbf_field(layout_of(context), column);
  if (index < 0) return false;
  context.sort.emplace_back(layout_of(context)[static_cast<size_t>(index)].name, descending);
  return true;
}

std::u16string document_kind_filter_text(const std::u16string& value_text,
                                         const application::ApplicationModel* model) {
  if (is_decimal_digits(value_text)) {
    std::u16string base36 = decimal_to_base36(value_text);
    if (!base36.empty()) return base36;
  }
  if (model == nullptr) return {};
  const std::u16string wanted = lower(value_text);
  for (const application::MetadataObject& object : model->objects) {
    if (object.kind != u"document" || object.id.empty() || object.name.empty()) continue;
    if (lower(object.name) == wanted) return decimal_to_base36(object.id);
  }
  return {};
}

bool add_document_kind_filter(ListPlanningContext& context, const ListFilter& filter) {
  if (!filter.use) return true;
  if (filter.field != field::LogicalFieldRef::standard_field(kDocumentKindField)) return false;
  const std::optional<std::string> text = filter_value_text(filter.value);
  if (!text) return false;
  const std::u16string kind = document_kind_filter_text(utf8_to_utf16(*text), context.model);
  if (kind.empty()) return false;
  if (!context.document_kind.empty() && context.document_kind != kind) return false;
  context.document_kind = kind;
  return true;
}

bool row_fails_condition(const ConditionEvaluation& evaluation, uint32_t row) {
  if (evaluation.table == nullptr || evaluation.condition == nullptr) return true;
  const database::Table& table = *evaluation.table;
  const std::optional<uint32_t> index = database::find_field_index(table, evaluation.column);
  if (!index || row >= table.rows.size() || *index >= table.rows[row].values.size()) return true;
  const FilterCondition& condition = *evaluation.condition;
  const int32_t kind = condition.comparison;
  if (ordered_comparison(kind)) return true;
  std::u16string wanted;
  if (kind == comparison::contains || kind == comparison::not_contains ||
      kind == comparison::begins_with) {
    wanted = condition.value.has_typed ? value::v7value_text(condition.value.typed)
                                       : condition.value.plain;
  } else if (const std::optional<std::string> text = filter_value_text(condition.value)) {
    wanted = utf8_to_utf16(*text);
  }
  const std::u16string text =
      lower(comparable_field_text(row_value(table.fields[*index], table.rows[row].values[*index])));
  wanted = lower(wanted);
  switch (kind) {
    case comparison::contains:
      return text.find(wanted) == std::u16string::npos;
    case comparison::not_contains:
      return text.find(wanted) != std::u16string::npos;
    case comparison::begins_with:
      return text.compare(0, wanted.size(), wanted) != 0;
    case comparison::empty:
      return !trim_white_space(text).empty();
    case comparison::filled:
      return trim_white_space(text).empty();
    default:
      return true;
  }
}

bool row_fails_conditions(const ConditionEvaluation& evaluation, uint32_t row) {
  if (evaluation.table == nullptr) return true;
  const database::Table& table = *evaluation.table;
  const std::optional<uint32_t> index = database::find_field_index(table, evaluation.key_column);
  std::string key;
  if (index && row < table.rows.size() && *index < table.rows[row].values.size()) {
    key = trim_spaces(table.rows[row].values[*index].raw);
  }
  const auto& conditions = evaluation.conditions;
  return fails_every_group(
      conditions.size(), [&](size_t i) { return conditions[i]->connector == 1; },
      [&](size_t i) {
        return i < evaluation.key_sets.size() && evaluation.key_sets[i].count(key) != 0;
      });
}

namespace {

// The table lookup compares a date column with its stored form (YYYYMMDD or YYYY-MM-DD): a
// condition value typed day first ("01.02.2024") is put in that form, or it would be compared
// as text and match nothing.
std::string condition_field_text(const database::Table& table, const std::string& column,
                                 const std::string& literal) {
  const std::optional<uint32_t> index = database::find_field_index(table, column);
  if (!index || *index >= table.fields.size() || table.fields[*index].type != 'D') return literal;
  value::V7Date date;
  if (literal.find('.') == std::string::npos ||
      !value::parse_date_text(literal.data(), literal.size(), date, kTwoDigitYearStart)) {
    return literal;
  }
  char stored[16];
  std::snprintf(stored, sizeof stored, "%04u%02u%02u", static_cast<unsigned>(date.year),
                static_cast<unsigned>(date.month), static_cast<unsigned>(date.day));
  return stored;
}

}  // namespace

void match_condition_rows(const database::Table& table, const std::string& key_column,
                          const std::string& column, const FilterCondition& condition,
                          std::set<std::string>& keys) {
  const std::optional<uint32_t> key_index = database::find_field_index(table, key_column);
  if (!key_index || !database::find_field_index(table, column)) return;
  const auto add_key = [&](uint32_t row) {
    if (row < table.rows.size() && *key_index < table.rows[row].values.size()) {
      keys.insert(trim_spaces(table.rows[row].values[*key_index].raw));
    }
  };
  if (const std::optional<int32_t> ordered = ordered_comparison(condition.comparison)) {
    const std::optional<std::string> literal = filter_value_text(condition.value);
    if (!literal) return;
    database::SelectionPlan plan;
    plan.conditions.push_back({column, static_cast<database::ComparisonOp>(*ordered),
                               condition_field_text(table, column, *literal)});
    for (uint32_t row : database::select_records(table, plan)) add_key(row);
    return;
  }
  ConditionEvaluation evaluation;
  evaluation.table = &table;
  evaluation.column = column;
  evaluation.condition = &condition;
  for (uint32_t row = 0; row < table.rows.size(); ++row) {
    if (!table.rows[row].deleted && !row_fails_condition(evaluation, row)) add_key(row);
  }
}

std::u16string comparable_field_text(const value::V7Value& value) {
  const std::string text = value_storage_text(value);
  if (value.kind == value::kind::date) {
    value::V7Date date;
    if (value::parse_date_time(text.data(), text.size(), date) ||
        value::parse_date_text(text.data(), text.size(), date, kTwoDigitYearStart)) {
      const std::string day_first = value::format_date_text(date);
      if (!day_first.empty()) return utf8_to_utf16(day_first);
    }
  }
  return utf8_to_utf16(text);
}

void add_distinct_values(std::map<std::u16string, std::vector<std::string>>& values,
                         const std::u16string& key, const std::vector<std::string>& texts) {
  std::vector<std::string>& held = values[key];
  for (const std::string& text : texts) {
    if (std::find(held.begin(), held.end(), text) == held.end()) held.push_back(text);
  }
}

std::u16string join_with_commas(const std::vector<std::u16string>& texts) {
  std::u16string joined;
  for (const std::u16string& text : texts) joined += text + u",";
  return joined;
}

}  // namespace pelmora77::data
