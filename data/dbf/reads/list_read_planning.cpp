// Filter checks, collected column conditions and row evaluation of the list and journal reads.
// The order of the checks matters to callers: a catalog filter's value is encoded before its
// use flag is looked at, a journal filter's only when it is in use.
#include "data/dbf/reads/list_read_planning.h"

#include <algorithm>
#include <charconv>

#include "core/text/text.h"
#include "core/value/calendar_date.h"
#include "data/dbf/identity_text.h"
#include "data/dbf/logical_field_routes.h"
#include "data/dbf/name_keys.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_table.h"
#include "storage/dbf/row_selection.h"

namespace pelmora77::data {
namespace {

constexpr int32_t kDocumentKindField = 10;

const std::u16string kFilterValueInvalid = u"filter-value-invalid";
const std::u16string kFilterValueInvalidText =
    u"типизированное значение фильтра не кодируется для provider";
const std::u16string kFieldUnresolved = u"logical-field-unresolved";
const std::u16string kProviderUnavailable = u"provider-unavailable";

bool fail_plan(ReadPlanningContext& context, const std::u16string& code,
               const std::u16string& message) {
  context.result.code = code;
  context.result.message = message;
  return false;
}

bool resolve_stored_route(const ReadPlanningContext& context, const field::LogicalFieldRef& field,
                          int32_t object_kind_code, LogicalFieldRoute& route) {
  static const std::vector<database::Field> kNoLayout;
  std::u16string error;
  const std::vector<database::Field>& layout =
      context.layout != nullptr ? *context.layout : kNoLayout;
  if (!resolve_logical_field_route(layout, field, object_kind_code, context.identity, context.model,
                                   context.bindings, &route, &error)) {
    return false;
  }
  return !route.not_stored && !route.column.empty();
}

// The column's name as the layout spells it; empty when the layout lacks it.
std::string layout_column(const ReadPlanningContext& context, const std::u16string& name) {
  if (context.layout == nullptr || name.empty()) return {};
  const int32_t index = find_dbf_field(*context.layout, name);
  if (index < 0) return {};
  return (*context.layout)[static_cast<size_t>(index)].name;
}

bool is_document_kind_field(const field::LogicalFieldRef& field) {
  return field.kind == field::form::standard && field.number == kDocumentKindField &&
         field.name.empty() && field.presentation.empty();
}

std::u16string lower(const std::u16string& text) {
  return value::to_lower_case(text.data(), text.size());
}

bool is_decimal_u64(const std::u16string& text) {
  if (text.empty() || text.size() > 20) return false;
  std::string narrow;
  for (const char16_t unit : text) {
    if (unit < u'0' || unit > u'9') return false;
    narrow.push_back(static_cast<char>(unit));
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  return error == std::errc() && end == narrow.data() + narrow.size();
}

// The cell's text as the row tests read it: decoded text, "YYYY-MM-DD" for dates, the stored
// digits for numbers.
TypedStorageText cell_text(const database::FieldValue& cell) {
  switch (cell.kind) {
    case database::FieldValueKind::Date:
      return {value::kind::date, utf8_to_utf16(cell.text)};
    case database::FieldValueKind::Integer:
    case database::FieldValueKind::Number:
    case database::FieldValueKind::Logical:
      return {value::kind::string, trim_white_space(utf8_to_utf16(cell.raw))};
    case database::FieldValueKind::Empty:
      return {value::kind::string, {}};
    default:
      return {value::kind::string, utf8_to_utf16(cell.text)};
  }
}

int32_t table_field(const database::Table& table, const std::u16string& column) {
  return column.empty() ? -1 : find_dbf_field(table.fields, column);
}

// The value a condition is tested against: as typed for the text-match kinds, the column text of
// the typed value for the others (empty when it cannot be stored).
std::optional<std::u16string> condition_value(const ConditionEvaluation& evaluation,
                                              const ReadCondition& condition) {
  const int32_t kind = condition.comparison;
  if (kind == comparison::contains || kind == comparison::not_contains ||
      kind == comparison::begins_with || !condition.typed_value.has_value()) {
    return condition.value_text;
  }
  if (!evaluation.encode_value) return std::nullopt;
  return evaluation.encode_value(*condition.typed_value);
}

bool text_condition_holds(int32_t kind, const std::u16string& row_text,
                          const std::u16string& value_text) {
  const std::u16string row = lower(row_text);
  const std::u16string wanted = lower(value_text);
  switch (kind) {
    case comparison::contains:
      return row.find(wanted) != std::u16string::npos;
    case comparison::not_contains:
      return row.find(wanted) == std::u16string::npos;
    case comparison::begins_with:
      return row.starts_with(wanted);
    case comparison::is_empty:
      return trim_white_space(row).empty();
    case comparison::is_filled:
      return !trim_white_space(row).empty();
    default:
      return false;
  }
}

// The condition value as the column stores it, so that the table lookup compares like with like:
// a date column holds YYYYMMDD whatever form the caller typed the date in.
std::string column_field_text(const database::Field& field, const std::u16string& value_text) {
  const std::string narrow = utf16_to_utf8(value_text);
  if (field.type != 'D' || narrow.empty()) return narrow;
  value::V7Date date;
  if (!value::parse_date_text(narrow.data(), narrow.size(), date, 1950)) return narrow;
  const std::string iso = value::format_date_time(date);
  if (iso.size() < 10) return narrow;
  return iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2);
}

std::u16string row_key(const database::Table& table, int32_t key_field, uint32_t row) {
  if (key_field < 0 || row >= table.rows.size()) return {};
  return trim_white_space(cell_text(table.rows[row].values[static_cast<size_t>(key_field)]).text);
}

}  // namespace

std::optional<int32_t> ordered_comparison(int32_t kind) {
  if (kind >= comparison::equal && kind <= comparison::greater_or_equal) return kind;
  return std::nullopt;
}

std::optional<std::u16string> filter_value_text(const ReadPlanningContext& context,
                                                const ReadFilter& filter) {
  if (!filter.typed_value.has_value()) return filter.value_text;
  if (!context.encode_value) return std::nullopt;
  return context.encode_value(*filter.typed_value);
}

bool check_list_filter(ReadPlanningContext& context, const ReadFilter& filter) {
  // A value that can never be stored is a caller's mistake even while the filter is switched off.
  if (!filter_value_text(context, filter).has_value()) {
    return fail_plan(context, kFilterValueInvalid, kFilterValueInvalidText);
  }
  if (!filter.use) return true;
  LogicalFieldRoute route;
  if (!resolve_stored_route(context, filter.field, context.object_kind_code, route)) {
    return fail_plan(context, kFieldUnresolved,
                     u"логическое поле фильтра не разрешено в подтверждённой схеме");
  }
  return true;
}

bool add_journal_filter(ReadPlanningContext& context, const ReadFilter& filter) {
  if (!filter.use) return true;
  const std::optional<std::u16string> text = filter_value_text(context, filter);
  if (!text.has_value()) return fail_plan(context, kFilterValueInvalid, kFilterValueInvalidText);
  LogicalFieldRoute route;
  if (!resolve_stored_route(context, filter.field, object_kind::journal, route)) {
    if (add_journal_selection_filter(context, filter)) return true;
    return fail_plan(context, kFieldUnresolved, u"логическое поле фильтра журнала не разрешено");
  }
  std::u16string value_text = *text;
  if (is_document_kind_field(filter.field)) {
    value_text = document_kind_filter_text(*text, context.model);
    if (value_text.empty()) {
      return fail_plan(context, kProviderUnavailable,
                       u"metadata id вида документа не является подтвержденным десятичным "
                       u"id;field=" +
                           describe_storage_route(filter.field) + u";selector=" + *text);
    }
  }
  if (add_column_condition(context, route.column, comparison::equal, value_text)) return true;
  if (add_journal_selection_filter(context, filter)) return true;
  return fail_plan(context, kProviderUnavailable, kFieldUnresolved);
}

bool add_column_condition(ReadPlanningContext& context, const std::u16string& field_name,
                          int32_t comparison, const std::u16string& value_text) {
  const std::string column = layout_column(context, field_name);
  if (column.empty()) return false;
  context.conditions.push_back({column, comparison, utf16_to_utf8(value_text)});
  return true;
}

void add_projected_column(ReadPlanningContext& context, const std::u16string& column) {
  if (column.empty()) return;
  add_projected_column(context, utf16_to_utf8(column));
}

void add_projected_column(ReadPlanningContext& context, const std::string& column) {
  const std::string name = layout_column(context, utf8_to_utf16(column));
  if (name.empty()) return;
  if (std::find(context.projection.begin(), context.projection.end(), name) !=
      context.projection.end()) {
    return;
  }
  context.projection.push_back(name);
}

bool add_sort_column(ReadPlanningContext& context, const std::u16string& column, bool descending) {
  const std::string name = layout_column(context, column);
  if (name.empty()) return false;
  context.sort.push_back({name, descending});
  return true;
}

std::u16string document_kind_filter_text(const std::u16string& value_text,
                                         const application::ApplicationModel* model) {
  if (is_decimal_u64(value_text)) return decimal_to_base36(value_text);
  if (model == nullptr) return {};
  const std::u16string wanted = lower(value_text);
  for (const application::MetadataObject& object : model->objects) {
    if (object.kind != u"document" || object.id.empty() || object.name.empty()) continue;
    if (lower(object.name) != wanted) continue;
    return is_decimal_u64(object.id) ? decimal_to_base36(object.id) : std::u16string();
  }
  return {};
}

bool add_document_kind_filter(ReadPlanningContext& context, const ReadFilter& filter) {
  if (!filter.use) return true;
  if (!is_document_kind_field(filter.field)) return false;
  const std::optional<std::u16string> text = filter_value_text(context, filter);
  const std::u16string kind =
      document_kind_filter_text(text.has_value() ? *text : filter.value_text, context.model);
  if (kind.empty()) return false;
  if (!context.document_kind_text.empty() && context.document_kind_text != kind) return false;
  context.document_kind_text = kind;
  return true;
}

bool add_journal_selection_filter(ReadPlanningContext&, const ReadFilter&) { return false; }

std::u16string comparable_field_text(const TypedStorageText& value) {
  if (value.kind != value::kind::date) return value.text;
  const std::string narrow = utf16_to_utf8(value.text);
  value::V7Date date;
  if (narrow.empty() || !value::parse_date_text(narrow.data(), narrow.size(), date, 1950)) {
    return value.text;
  }
  const std::string day_first = value::format_date_text(date);
  return day_first.empty() ? value.text : utf8_to_utf16(day_first);
}

bool row_fails_condition(const ConditionEvaluation& evaluation, size_t condition, uint32_t row) {
  if (evaluation.table == nullptr || condition >= evaluation.conditions.size() ||
      condition >= evaluation.condition_columns.size() || row >= evaluation.table->rows.size()) {
    return true;
  }
  const database::Table& table = *evaluation.table;
  const int32_t field = table_field(table, evaluation.condition_columns[condition]);
  if (field < 0) return true;
  const ReadCondition& tested = evaluation.conditions[condition];
  if (ordered_comparison(tested.comparison).has_value()) return true;
  const std::optional<std::u16string> wanted = condition_value(evaluation, tested);
  if (!wanted.has_value()) return true;
  const std::u16string text =
      comparable_field_text(cell_text(table.rows[row].values[static_cast<size_t>(field)]));
  return !text_condition_holds(tested.comparison, text, *wanted);
}

void match_condition_rows(const ConditionEvaluation& evaluation, size_t condition,
                          std::unordered_set<std::u16string>& keys) {
  if (evaluation.table == nullptr || condition >= evaluation.conditions.size() ||
      condition >= evaluation.condition_columns.size()) {
    return;
  }
  const database::Table& table = *evaluation.table;
  const int32_t key_field = table_field(table, evaluation.key_column);
  const int32_t field = table_field(table, evaluation.condition_columns[condition]);
  if (key_field < 0 || field < 0) return;
  const ReadCondition& tested = evaluation.conditions[condition];
  const std::optional<int32_t> ordered = ordered_comparison(tested.comparison);
  if (!ordered.has_value()) {
    for (uint32_t row = 0; row < table.rows.size(); ++row) {
      if (!row_fails_condition(evaluation, condition, row))
        keys.insert(row_key(table, key_field, row));
    }
    return;
  }
  const std::optional<std::u16string> wanted = condition_value(evaluation, tested);
  if (!wanted.has_value()) return;
  database::SelectionPlan plan;
  const database::Field& column = table.fields[static_cast<size_t>(field)];
  plan.conditions.push_back({column.name, static_cast<database::ComparisonOp>(*ordered),
                             column_field_text(column, *wanted)});
  for (const uint32_t row : database::select_records(table, plan)) {
    keys.insert(row_key(table, key_field, row));
  }
}

void match_all_condition_rows(ConditionEvaluation& evaluation) {
  evaluation.key_sets.assign(evaluation.conditions.size(), {});
  for (size_t i = 0; i < evaluation.conditions.size(); ++i) {
    match_condition_rows(evaluation, i, evaluation.key_sets[i]);
  }
}

bool row_fails_conditions(const ConditionEvaluation& evaluation, const std::u16string& row_key) {
  const std::u16string key = trim_white_space(row_key);
  bool group_holds = true;
  for (size_t i = 0; i < evaluation.conditions.size(); ++i) {
    if (i > 0 && evaluation.conditions[i].connector == kConnectorNewGroup) {
      if (group_holds) return false;
      group_holds = true;
    }
    const bool holds = i < evaluation.key_sets.size() && evaluation.key_sets[i].contains(key);
    group_holds = group_holds && holds;
  }
  return !group_holds;
}

bool row_fails_conditions(const ConditionEvaluation& evaluation, uint32_t row) {
  if (evaluation.table == nullptr) return true;
  const int32_t key_field = table_field(*evaluation.table, evaluation.key_column);
  return row_fails_conditions(evaluation, row_key(*evaluation.table, key_field, row));
}

}  // namespace pelmora77::data
