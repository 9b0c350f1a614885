// Prepared totals entries of a posting batch: the totals records a batch will add to, looked up
// in the totals table all at once, and the deleted rows that new records may take. Resolving an
// entry answers its row, creating it on first need; entries of one key share one row.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/dbf/writes/totals/totals_row_lookup.h"

namespace pelmora77::data {

struct PreparedTotalsEntry {
  AccountingTotalsRow record;
  bool present = true;  // in the dense form: false marks a hole
  bool resolved = false;
  uint32_t row = 0;
};

// The posting writers keep entries either densely by index or in a map by index; a set uses the
// map when its dense list is empty.
struct PreparedTotalsEntries {
  std::vector<PreparedTotalsEntry> dense;
  std::map<uint32_t, PreparedTotalsEntry> by_index;
  std::vector<uint32_t> free_rows;  // deleted rows that new records take, in order
  size_t next_free = 0;
  bool prepared = false;
  bool disabled = false;
  std::optional<TotalsRowSlots> slots;                // resolved once per batch
  std::unordered_map<std::string, uint32_t> created;  // key -> row made by this batch
};

// The entry of the index, or null when absent.
PreparedTotalsEntry* find_prepared_entry(PreparedTotalsEntries& entries, uint32_t index);

// Prepares the batch: resolves every entry whose key already has a live row (through the index
// tag on the totals key in one batch scan, else by reading the table once), and lists as free
// rows the first deleted rows of the table, as many as the keys still without a row.
void accounting_totals_index_batch(own_document_storage::Image& totals,
                                   PreparedTotalsEntries& entries);

// The entry's row: 0 for a disabled batch; else the batch prepared when it is not, and the row
// found or made then. A new row takes the next free row (throws "cannot reuse a live DBF row"
// when that row is live or past the table) or is appended. Throws "prepared totals entry is
// missing" for an absent entry and the failures of write_new_totals_row.
uint32_t resolve_prepared_totals_row(own_document_storage::Image& totals, uint32_t index,
                                     PreparedTotalsEntries& entries);
// The same for the first entry whose record has the key.
uint32_t resolve_prepared_totals_row(own_document_storage::Image& totals, std::string_view key,
                                     PreparedTotalsEntries& entries);

// One prepared text and the field it goes to.
struct PreparedFieldValue {
  ColumnSlot slot;
  std::string_view text;
};

// Fills an empty buffer with the blank row first, then copies the five texts into their fields;
// an all-space text in a numeric field writes the field's zero. Throws "prepared DBF field length
// mismatch" for a text that is not exactly its field's width.
void copy_prepared_fields(own_document_storage::Image& image,
                          const std::array<PreparedFieldValue, 5>& values,
                          std::vector<uint8_t>& row);

}  // namespace pelmora77::data
