// Single-pass helpers of the provider's list and journal reads over the rows of a table read:
// the key that identifies a row's presentation by its column texts and code, the tests that a
// row's texts or one raw cell are missing from a caller's set (predicates for remove-if), the
// field lookup bound to a layout, the test for a read that wants only row identities, and the
// journal reader's value record of one field.
//
// Promises: nothing here throws for bad input; only allocation failure propagates.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "storage/dbf/dbf_field.h"

namespace pelmora77::data {

struct LogicalFieldRoute;
struct RecordSelectionRequest;

// A key of texts in which different text sequences never coincide.
std::string texts_key(std::span<const std::u16string> texts);
// The presentation key of a row: its code text first, then its column texts.
std::string presentation_key(const std::u16string& code, std::span<const std::u16string> texts);

// The texts (field_value_to_text) of the row's columns; a column outside the row gives "".
std::vector<std::u16string> column_texts(const database::Row& row,
                                         std::span<const int32_t> columns);

// The presentation key of the row: `columns[i]` is the column of `routes[i]` (-1 for a route
// read from no column); the code is the text of the column routed to standard field 1, "" when
// none is.
std::string column_texts_key(const database::Row& row, std::span<const int32_t> columns,
                             std::span<const LogicalFieldRoute> routes);

// True when the texts_key of the row's column texts is not in the set.
bool row_texts_absent_from_set(const database::Row& row, std::span<const int32_t> columns,
                               const std::unordered_set<std::string>& keys);

// True when the column is negative or past the row's cells, or the cell's raw bytes are not
// in the set. The row index must be one of `rows`.
bool row_cell_absent_from_set(std::span<const database::Row> rows, size_t row, int32_t column,
                              const std::unordered_set<std::string>& raw_texts);

// find_dbf_field of one layout, in the shape the route and key builders call back.
int32_t field_index_of(const std::vector<database::Field>& layout, const std::u16string& name);

// A read that wants only identities: the identity-request flag and document-kind mode set,
// journal mode clear, and exactly one requested field, a consistent standard field 13.
bool is_identity_only_request(const RecordSelectionRequest& request);

// The journal reader's value of one field: the field and column the caller read, the field's
// text and a copy of its stored bytes.
struct JournalFieldValue {
  field::LogicalFieldRef field;
  std::u16string column;
  std::u16string text;
  std::string raw;
};
JournalFieldValue make_field_value_record(const database::FieldValue& value,
                                          field::LogicalFieldRef field, std::u16string column);

}  // namespace pelmora77::data
