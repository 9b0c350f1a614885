// Small shared routines of the provider's reads and writes: when a value is stored blank, the
// reading of logical DBF texts, folded names, the key texts (catalog code; document number and
// date) that identify a referenced object in storage, the combination of list filter terms,
// and the stored texts of a blank accounting entry.
//
// Promises: the tests never throw; the key readers report a missing object, table, row or key
// text as a result that is not present.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/applied/v7_value.h"

namespace pelmora77::application {
struct ApplicationModel;
}

namespace pelmora77::data {

struct DataDictionaryMap;

// Kinds 0-2, blank texts (kinds 3, 4, 19), empty dates, the number "0" and empty references.
bool is_blank_storage_value(const value::V7Value& value);
// A date value whose date is empty or 0001-01-01.
bool is_empty_date_value(const value::V7Value& value);
// "1", "T", "TRUE", "Y", "YES" or "*" after trimming spaces, in any letter case.
bool is_true_logical_text(std::string_view text);
// The UTF-8 name trimmed with Latin and Russian capitals folded to lower case; "" for null or a
// text that is not UTF-8.
std::string folded_utf8_name(const char* name);

namespace reference_key_kind {
inline constexpr int32_t catalog_code = 1;
inline constexpr int32_t document_number = 2;
}  // namespace reference_key_kind

struct ReferenceKeyTexts {
  int32_t kind = 0;
  std::u16string object_name;  // of the catalog or document kind
  std::u16string key;          // the catalog code or the document number
  std::u16string date;         // "YYYY-MM-DD", documents only
  bool present = false;
};

// The code of the catalog element (value kinds 8 and 9) whose stored ID is `identity`.
ReferenceKeyTexts read_catalog_reference_key(const value::V7Value& reference,
                                             const std::string& identity,
                                             const application::ApplicationModel& model,
                                             const DataDictionaryMap& map);
// The number and date of the document (value kinds 10 and 11) whose stored IDDOC is `identity`.
ReferenceKeyTexts read_document_reference_key(const value::V7Value& reference,
                                              const std::string& identity,
                                              const application::ApplicationModel& model,
                                              const DataDictionaryMap& map);

namespace filter_connector {
inline constexpr int32_t conjunction = 0;
inline constexpr int32_t disjunction = 1;  // closes the group before it
}  // namespace filter_connector

struct FilterTerm {
  std::set<uint32_t> rows;  // the rows satisfying the term's condition
  int32_t connector = filter_connector::conjunction;
};

// True when the row does NOT satisfy the terms: consecutive terms are joined by AND, a term
// with the OR connector opens a new group, and a row matches when one group holds. With no
// terms every row matches.
bool row_fails_filter_terms(uint32_t row, const std::vector<FilterTerm>& terms);

// The grouping rule itself, for any list of tests: `starts_group(i)` for a test joined by OR,
// `holds(i)` for a test that holds. True when no group holds throughout; false for no tests.
template <class StartsGroup, class Holds>
bool fails_every_group(size_t count, StartsGroup starts_group, Holds holds) {
  if (count == 0) return false;
  bool group_holds = true;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0 && starts_group(i)) {
      if (group_holds) return false;
      group_holds = true;
    }
    group_holds = group_holds && holds(i);
  }
  return !group_holds;
}

// Two white-space separated words: a kind that is not all "0" and an identity of "0"s only.
bool is_typed_empty_reference_text(const std::u16string& text);

struct BlankAccountingEntryTexts {
  std::string currency;                       // "     0   "
  std::array<std::string, 3> subconto_kinds;  // "   0" each
  std::array<std::string, 3> zeros;           // "0" each
};
void make_blank_accounting_entry_texts(BlankAccountingEntryTexts& out);

struct AccountingTotalsRow;

// Appends an entry of the template's date, account, kind and flags that splits by no subconto:
// the blank texts above for its currency, subconto kinds and subconto flags, and 13 spaces for
// every subconto value.
void append_blank_accounting_entry(std::vector<AccountingTotalsRow>& list,
                                   const AccountingTotalsRow& template_row);

}  // namespace pelmora77::data
