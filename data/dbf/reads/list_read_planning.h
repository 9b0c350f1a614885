// Planning pieces shared by the provider's list and journal reads: the checks of a page
// request's filters, the column conditions, projections and sort columns a read collects, the
// document-kind filter that narrows a journal read to one IDDOCDEF, and the evaluation of
// composite filter conditions against rows.
//
// Promises: planning failures go into the context's result (code and Russian message) and the
// call answers false; nothing here throws for bad input.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/reads/list_filter_conditions.h"

namespace pelmora77::application {
struct ApplicationModel;
}
namespace pelmora77::database {
struct Table;
}

namespace pelmora77::data {

class BindingRegistry;
struct DataDictionaryMap;

// Comparison kinds of a condition; 0..5 are ordered (served by index seeks), 6..10 text tests.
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
inline constexpr int32_t empty = 9;
inline constexpr int32_t filled = 10;
}  // namespace comparison

// The kind for 0..5, none for any other.
std::optional<int32_t> ordered_comparison(int32_t kind);

struct ColumnCondition {
  std::string column;  // as the layout spells it
  int32_t comparison = comparison::equal;
  std::string value;  // UTF-8
};

// Per document kind, the columns that carry a journal selection field: one header column per
// kind, any number of line columns.
struct DocumentFilterColumns {
  std::map<std::u16string, std::u16string> header;
  std::map<std::u16string, std::vector<std::u16string>> lines;
};

// A journal filter served by document attributes instead of a journal column.
struct JournalSelectionFilter {
  field::LogicalFieldRef field;
  FilterValue value;
  DocumentFilterColumns columns;
};

// A prepared selection field: its members, each a document kind and one of its attributes.
using SelectionFieldMembers = std::vector<std::pair<std::u16string, field::LogicalFieldRef>>;

struct PlanningResult {
  std::u16string code;
  std::u16string message;
};

struct ListPlanningContext {
  const std::vector<database::Field>* layout = nullptr;
  int32_t object_kind_code = 0;
  std::u16string object_identity;
  const application::ApplicationModel* model = nullptr;
  const BindingRegistry* bindings = nullptr;

  std::vector<ColumnCondition> conditions;
  std::vector<std::string> projection;
  std::vector<std::pair<std::string, bool>> sort;  // column, descending
  std::u16string document_kind;                    // base-36 IDDOCDEF of the kind filter
  PlanningResult result;

  // Journal selection fields: the tables of the document kinds, the prepared fields by metadata
  // identity (the second map asked when the first has no entry), the columns being collected
  // for one filter and the filters made of them.
  const DataDictionaryMap* tables = nullptr;
  std::map<std::u16string, SelectionFieldMembers> prepared_selection_fields;
  std::map<std::u16string, SelectionFieldMembers> prepared_selection_fields_2;
  DocumentFilterColumns filter_columns;
  std::vector<JournalSelectionFilter> selection_filters;
};

// A catalog list's filter: its value must have a field text (even when not in use) and its
// field a stored route.
bool check_list_filter(ListPlanningContext& context, const ListFilter& filter);
// A journal page's filter becomes an equality condition on its 1SJOURN column (a document kind
// as its base-36 IDDOCDEF).
bool add_journal_filter(ListPlanningContext& context, const ListFilter& filter);

bool add_column_condition(ListPlanningContext& context, const std::u16string& column,
                          int32_t comparison_kind, const std::string& value);
void add_projected_column(ListPlanningContext& context, const std::string& column);
void add_projected_column(ListPlanningContext& context, const std::u16string& column);
bool add_sort_column(ListPlanningContext& context, const std::u16string& column, bool descending);

// The base-36 IDDOCDEF of a decimal identity or of the document kind with this name (letter
// case ignored); "" otherwise.
std::u16string document_kind_filter_text(const std::u16string& value_text,
                                         const application::ApplicationModel* model);
// Handles a filter on standard field 10; false for another field, an unknown kind or a second
// kind different from the first.
bool add_document_kind_filter(ListPlanningContext& context, const ListFilter& filter);

// A journal field that 1SJOURN does not store, served by the document attributes that the
// configuration's selection fields name; true when at least one column was found and a
// selection filter was added.
bool add_journal_selection_filter(ListPlanningContext& context, const ListFilter& filter);
// Records the stored column of the document kind's attribute (a table-part attribute in the
// line table, any other in the header table) in the context's filter columns.
void add_document_filter_column(ListPlanningContext& context, const std::u16string& document_kind,
                                const field::LogicalFieldRef& field);

// What the row tests look at: the table, its rows' key column (IDDOC of the journal), the
// condition tested by row_fails_condition with its column, and one key set per condition.
struct ConditionEvaluation {
  const database::Table* table = nullptr;
  std::string key_column;
  std::string column;  // the condition's column in the table
  const FilterCondition* condition = nullptr;
  std::vector<const FilterCondition*> conditions;
  std::vector<std::set<std::string>> key_sets;  // parallel to conditions
};

// The row does not satisfy the text test of the condition (ordered kinds never do here).
bool row_fails_condition(const ConditionEvaluation& evaluation, uint32_t row);
// The row's trimmed key is missing from the key sets of every group of conditions.
bool row_fails_conditions(const ConditionEvaluation& evaluation, uint32_t row);

// Adds to `keys` the trimmed key-column texts of the live rows satisfying the condition on
// `column`: text tests through row_fails_condition, ordered comparisons through the table's row
// selection. A column the table lacks keeps no rows.
void match_condition_rows(const database::Table& table, const std::string& key_column,
                          const std::string& column, const FilterCondition& condition,
                          std::set<std::string>& keys);

// The value's storage text; a date as "DD.MM.YYYY" when it reads as one.
std::u16string comparable_field_text(const value::V7Value& value);

void add_distinct_values(std::map<std::u16string, std::vector<std::string>>& values,
                         const std::u16string& key, const std::vector<std::string>& texts);
// Every text followed by ",".
std::u16string join_with_commas(const std::vector<std::u16string>& texts);

}  // namespace pelmora77::data
