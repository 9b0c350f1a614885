// The plain records that travel from the object runtime, forms, the query executor and the
// runtime API into the provider: the key of an object, and the row-selection request of list,
// journal, candidate and object reads. Value types with member-wise copy and move.
//
// The selection request is one record for every read: its members keep their declared order and
// defaults (the numbers in the comments are their places). The page reads call it
// JournalPageRequest; their page size is the row limit, where a page size of 0 ("unlimited") is
// stored as -1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/provider/provider_conditions.h"
#include "metadata/model/application_model.h"

namespace pelmora77::data {

struct ObjectKey {
  std::u16string kind;               // "catalog", "document", ...
  std::u16string metadata_identity;  // identifier of the catalog or document kind
  std::u16string object_identity;    // storage identity ("dbf-id:...")
  std::u16string qualifier;          // carried and copied with the key
};

struct RecordSelectionRequest {
  // 1: the object kind to read: a catalog name, a journal's identifier or a document kind's
  // decimal metadata identity; empty means the provider's default object name.
  std::u16string metadata_identity;
  // 2: the fields to read, in display order; empty means every schema column.
  std::vector<field::LogicalFieldRef> fields;
  // 3: words that every returned row must contain.
  std::u16string search_text;
  // 4-6 and 15: the list's main condition: its field, its value as a field text, its typed
  // value and its comparison kind (absent: equal).
  std::optional<field::LogicalFieldRef> filter_field;
  std::u16string filter_text;
  std::optional<value::V7Value> filter_value;
  // 7, 8: conditions that all must hold, and the complex filter.
  std::vector<FilterCondition> and_conditions;
  std::vector<AdvancedCondition> advanced_conditions;
  // 9: the date at which periodic attributes are evaluated ("YYYY-MM-DD ...").
  std::u16string periodic_date;
  // 10, 11: the sort field and direction.
  std::optional<field::LogicalFieldRef> sort_field;
  bool sort_descending = false;
  // 12: the "cursor-v2:" token of the previous page, or empty.
  std::u16string cursor;
  // 13: the row limit; -1 means no limit (the reference search asks for 256).
  int32_t row_limit = -1;
  // 14: an explicit row offset that takes the place of the cursor.
  std::optional<uint64_t> start_position;
  std::optional<int32_t> filter_comparison;  // 15
  // 16: the parent folder the rows must belong to.
  std::optional<value::Reference> parent;
  // 17: the journal a journal read lists.
  std::optional<application::JournalDefinition> journal;
  std::optional<uint64_t> member_18;  // 18: carried unchanged; no read gives it a meaning yet
  // 19, 20: the period of a journal read as date-time texts ("1900-01-01 00:00:00").
  std::u16string period_from;
  std::u16string period_to;
  // 21: read the journal with its membership (journal mode).
  bool journal_mode = false;
  // 22: set by the journal reads of the document reference search and of the query executor:
  // read the documents of the kind the request names (document-kind mode).
  bool journal_membership = false;
  // 23: the "dbf-id:" identity of the selected row to keep in the page.
  std::u16string anchor_identity;
  std::u16string text_24;  // 24-26: carried unchanged
  std::u16string text_25;
  std::u16string text_26;
  // 27: an explicit set of objects to show (applies only when element_list_given is set).
  std::vector<value::Reference> element_list;
  std::vector<std::u16string> vector_28;  // 28-30: carried unchanged
  std::vector<std::u16string> vector_29;
  std::vector<std::u16string> vector_30;
  // 31: the switches below as bits; the named accessors read and set them.
  uint32_t switches = 0;
  std::u16string text_32;  // 32: carried unchanged
  int32_t value_33 = 0;    // 33: carried unchanged
  // 34: set by candidate-style reads that want only the identities of the rows.
  bool identity_request = false;
  // 35: the page is one window of a longer ordered list.
  bool window_mode = false;
  // 36: the decimal document kinds of a document candidate batch (operation 2), in the caller's
  // order, duplicates allowed; the batch's period is members 19 and 20.
  std::vector<std::u16string> document_kinds;

  // Member 31's bits.
  static constexpr uint32_t kTailCheck = 1;         // the caller only asks if its window holds
  static constexpr uint32_t kAnchor = 2;            // anchor_identity applies
  static constexpr uint32_t kElementListGiven = 4;  // element_list applies (empty: no rows)
  bool tail_check() const { return (switches & kTailCheck) != 0; }
  bool anchor() const { return (switches & kAnchor) != 0; }
  bool element_list_given() const { return (switches & kElementListGiven) != 0; }
  void set_switch(uint32_t bit, bool on) { switches = on ? (switches | bit) : (switches & ~bit); }

  // The page size of a page read: 0 for no limit.
  uint32_t page_size() const { return row_limit < 0 ? 0u : static_cast<uint32_t>(row_limit); }
  // A page size of 0 is stored as -1; one past the signed range is capped at its largest value.
  void set_page_size(uint32_t size);

  // The list's main condition as one condition record (has_field false when it has none).
  FilterCondition filter() const;
  void set_filter(const FilterCondition& condition);

  // Puts the leading members (1 to 18) back to their defaults.
  void init_head();
};

// The page reads' name for the same request.
using JournalPageRequest = RecordSelectionRequest;

// The journal read of the document reference search: 256 rows over the whole calendar.
RecordSelectionRequest reference_search_journal_request(std::u16string metadata_identity);

}  // namespace pelmora77::data
