// The planning shared by the provider's list and journal reads: the text each filter value takes
// in a DBF column, the column conditions, projections and sort columns a read collects before it
// touches a row, the document-kind filter that narrows a journal read to one IDDOCDEF, and the
// evaluation of filter conditions against the rows of a loaded table.
//
// Promises to callers: planning functions report failures only through the context's result (a
// code and a Russian message) and their bool answer; nothing here keeps state beyond the records
// the caller hands in. Row evaluation throws only what the table lookup throws for a damaged
// table.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/value/logical_field_ref.h"
#include "core/value/v7_value.h"

namespace pelmora77::application {
struct ApplicationModel;
}
namespace pelmora77::database {
struct Field;
struct Table;
}  // namespace pelmora77::database

namespace pelmora77::data {

class BindingRegistry;

// Comparison kinds of a condition, as the filter editor lists them.
namespace comparison {
inline constexpr int32_t equal = 0;
inline constexpr int32_t not_equal = 1;
inline constexpr int32_t less = 2;
inline constexpr int32_t less_or_equal = 3;
inline constexpr int32_t greater = 4;
inline constexpr int32_t greater_or_equal = 5;
inline constexpr int32_t contains = 6;
inline constexpr int32_t not_contains = 7;
inline constexpr int32_t begins_with = 8;
inline constexpr int32_t is_empty = 9;
inline constexpr int32_t is_filled = 10;
}  // namespace comparison

// A condition that starts a new group; groups are joined by OR, conditions inside one by AND.
inline constexpr int32_t kConnectorNewGroup = 1;

// The kind itself for the ordered kinds 0..5 (served by index seeks), empty for any other.
std::optional<int32_t> ordered_comparison(int32_t kind);

struct ReadFilter {
  field::LogicalFieldRef field;
  bool use = false;
  std::u16string value_text;                  // as the caller typed it
  std::optional<value::V7Value> typed_value;  // when the caller has one
};

struct ReadCondition {
  field::LogicalFieldRef field;
  int32_t comparison = comparison::equal;
  std::u16string value_text;
  std::optional<value::V7Value> typed_value;
  int32_t connector = 0;
};

struct ColumnCondition {
  std::string column;  // as the table layout spells it
  int32_t comparison = comparison::equal;
  std::string value_text;  // UTF-8
};

struct SortColumn {
  std::string column;  // as the table layout spells it
  bool descending = false;
};

// The DBF field text of a typed value; empty when the value cannot be stored in a column.
using FieldTextEncoder = std::function<std::optional<std::u16string>(const value::V7Value&)>;

struct ReadPlanResult {
  std::u16string code;
  std::u16string message;
};

struct ReadPlanningContext {
  const std::vector<database::Field>* layout = nullptr;  // the table the read plans over
  int32_t object_kind_code = 0;                          // of the listed object (name_keys.h)
  std::u16string identity;                               // its metadata identity
  const application::ApplicationModel* model = nullptr;
  const BindingRegistry* bindings = nullptr;
  FieldTextEncoder encode_value;

  std::vector<ColumnCondition> conditions;
  std::vector<std::string> projection;
  std::vector<SortColumn> sort;
  std::u16string document_kind_text;  // base-36 IDDOCDEF once a kind filter holds
  ReadPlanResult result;
};

// The text the filter's value takes in a DBF column: the encoded typed value when there is one
// (empty when it cannot be stored), otherwise the value text as typed.
std::optional<std::u16string> filter_value_text(const ReadPlanningContext& context,
                                                const ReadFilter& filter);

bool check_list_filter(ReadPlanningContext& context, const ReadFilter& filter);
bool add_journal_filter(ReadPlanningContext& context, const ReadFilter& filter);
bool add_column_condition(ReadPlanningContext& context, const std::u16string& field_name,
                          int32_t comparison, const std::u16string& value_text);
void add_projected_column(ReadPlanningContext& context, const std::u16string& column);
void add_projected_column(ReadPlanningContext& context, const std::string& column);
bool add_sort_column(ReadPlanningContext& context, const std::u16string& column, bool descending);
bool add_document_kind_filter(ReadPlanningContext& context, const ReadFilter& filter);
// The base-36 IDDOCDEF text of a document kind named by decimal id or by name; empty otherwise.
std::u16string document_kind_filter_text(const std::u16string& value_text,
                                         const application::ApplicationModel* model);
// Journal fields that 1SJOURN does not store; none are declared by the models this provider
// opens yet, so the filter never holds (see the read's fallbacks).
bool add_journal_selection_filter(ReadPlanningContext& context, const ReadFilter& filter);

// A storage text with the value kind it belongs to (value::kind).
struct TypedStorageText {
  int32_t kind = value::kind::string;
  std::u16string text;
};

// The text under which a row's value is compared: a date in the day-first 10-character form
// (when the text reads as a date), anything else as stored.
std::u16string comparable_field_text(const TypedStorageText& value);

struct ConditionEvaluation {
  const database::Table* table = nullptr;  // loaded with its rows
  std::u16string key_column;               // for example IDDOC
  std::vector<ReadCondition> conditions;
  std::vector<std::u16string> condition_columns;  // each condition's column; empty: unresolved
  std::vector<std::unordered_set<std::u16string>> key_sets;  // one per condition
  FieldTextEncoder encode_value;
};

// True when the table lacks the condition's column or the row does not satisfy it; the ordered
// kinds never satisfy this test (they go through match_condition_rows).
bool row_fails_condition(const ConditionEvaluation& evaluation, size_t condition, uint32_t row);
// Collects the trimmed key texts of every row that satisfies the condition.
void match_condition_rows(const ConditionEvaluation& evaluation, size_t condition,
                          std::unordered_set<std::u16string>& keys);
// Fills one key set per condition.
void match_all_condition_rows(ConditionEvaluation& evaluation);
// Tests the row's key against the key sets of a table (possibly another one, such as the
// journal, whose rows carry the same keys) group by group; true when no group holds.
bool row_fails_conditions(const ConditionEvaluation& evaluation, const std::u16string& row_key);
bool row_fails_conditions(const ConditionEvaluation& evaluation, uint32_t row);

}  // namespace pelmora77::data
