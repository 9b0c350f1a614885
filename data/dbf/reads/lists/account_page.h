// The chart-of-accounts list page (provider operation 10) and the small helpers it is made of:
// the code filter and search of the list, the requested columns, the declared account behind an
// MDID and the caption of a subconto setting.
//
// Promises: the helpers are pure and never throw; the page reports every failure in its code,
// message and plan text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/dbf/provider/provider_records.h"
#include "data/dbf/provider/provider_requests.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field.h"

namespace pelmora77::data {

// Trimmed base-36 text (either letter case) in decimal; "" for "", another character or more
// than 64 bits.
std::u16string base36_to_decimal_text(const std::u16string& text);

// The cell as a list flag: its name key is "1", "t" or "true".
bool field_value_means_true(const database::FieldValue& value);

// Every active condition on the code (standard field 1, a non-blank value) equals the code
// ignoring letter case, or by account digit key.
bool account_code_filter_accepts(const JournalPageRequest& request, const std::u16string& code);

// An empty search; the search lower-cased inside "code name" lower-cased; or the search's digit
// key a prefix of the code's.
bool account_search_accepts(const std::u16string& code, const std::u16string& code_and_name,
                            const std::u16string& search);

// The schema column of each requested field (every column without a request); a named field
// that matches none gets an absent slot, any other unmatched field makes it false with the
// message.
bool resolve_account_list_fields(const JournalPageRequest& request, const ListSchema& schema,
                                 std::vector<std::optional<size_t>>& columns,
                                 std::u16string& message);

// The schema column of each requested field in request order, present or absent (every column
// without a request); a named field that matches no column gets an absent entry, any other
// unmatched field sends "логическое поле списка счетов не поддержано" to `diagnostics` (when
// given) and makes it false.
struct AccountListColumn {
  size_t column = 0;
  bool present = false;
};
bool select_account_list_columns(std::vector<AccountListColumn>& columns,
                                 const std::vector<field::LogicalFieldRef>& requested,
                                 const ListSchema& schema, std::u16string* diagnostics);

// The first schema column titled `name`, or none.
std::optional<size_t> find_account_list_column(const ListSchema& schema,
                                               const std::u16string& name);

// Whether the candidate code matches the filter code: the filter occurs in the candidate
// ignoring letter case, or the candidate's digits begin with the filter's (a sub-account by
// code). `second` tells whether the filter code has digits to compare at all.
std::pair<bool, bool> account_code_matches(const std::u16string& filter,
                                           const std::u16string& candidate);

// The caption the chart's declarations give the schema column `column`: the synonym, else the
// name, of the first account attribute named (or identified) as the column's field; empty for
// a column past the schema's end or one no attribute declares.
std::u16string account_list_column_caption(const application::ApplicationModel& model,
                                           const ListSchema& schema, size_t column);

const application::AccountDefinition* find_chart_account_by_id(
    const application::ChartOfAccountsDefinition& chart, const std::u16string& id);

// The synonym (else the name) of the subconto kind of the account's setting at `position`;
// empty without an account, such a setting or a declared kind.
std::u16string subconto_kind_caption(const application::ApplicationModel& model,
                                     const application::AccountDefinition* account,
                                     size_t position);

}  // namespace pelmora77::data
