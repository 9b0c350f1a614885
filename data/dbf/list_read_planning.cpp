// Planning pieces of list and journal reads (see the header).
#include "data/dbf/list_read_planning.h"

#include <algorithm>

#include "core/text/text.h"
#include "core/value/calendar_date.h"
#include "data/dbf/field_value_text.h"
#include "data/dbf/identity_text.h"
#include "data/dbf/logical_field_routes.h"
#include "data/dbf/name_keys.h"
#include "data/dbf/storage_value_tests.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/dbf_table.h"
#include "storage/dbf/row_selection.h"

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
  if (!add_column_condition(context, route.column, comparison::equal, value)) {
    return fail(context, u"provider-unavailable", u"logical-field-unresolved");
  }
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
    plan.conditions.push_back({column, static_cast<database::ComparisonOp>(*ordered), *literal});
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
