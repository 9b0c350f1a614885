// Presentation keys of rows, set-membership predicates over read rows, the identity-only test
// of a selection request and the journal reader's value record.
#include "data/dbf/reads/row_key_helpers.h"

#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/provider_requests.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/images/rows/storage_row_helpers.h"

namespace pelmora77::data {
namespace {

// UTF-16 code units as bytes, lowest first: exact, and never fails on a lone surrogate.
void append_text_bytes(std::string& key, const std::u16string& text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  append_length_prefixed(key, bytes);
}

std::u16string column_text(const database::Row& row, int32_t column) {
  if (column < 0 || static_cast<size_t>(column) >= row.values.size()) return {};
  return field_value_to_text(row.values[static_cast<size_t>(column)]);
}

}  // namespace

std::string texts_key(std::span<const std::u16string> texts) {
  std::string key;
  for (const std::u16string& text : texts) append_text_bytes(key, text);
  return key;
}

std::string presentation_key(const std::u16string& code, std::span<const std::u16string> texts) {
  std::string key;
  append_text_bytes(key, code);
  return key + texts_key(texts);
}

std::vector<std::u16string> column_texts(const database::Row& row,
                                         std::span<const int32_t> columns) {
  std::vector<std::u16string> texts;
  texts.reserve(columns.size());
  for (const int32_t column : columns) texts.push_back(column_text(row, column));
  return texts;
}

std::string column_texts_key(const database::Row& row, std::span<const int32_t> columns,
                             std::span<const LogicalFieldRoute> routes) {
  std::u16string code;
  for (size_t i = 0; i < routes.size() && i < columns.size(); ++i) {
    const field::LogicalFieldRef& field = routes[i].field;
    if (field.kind == field::form::standard && field.number == 1 && field.is_consistent()) {
      code = column_text(row, columns[i]);
      break;
    }
  }
  return presentation_key(code, column_texts(row, columns));
}

bool row_texts_absent_from_set(const database::Row& row, std::span<const int32_t> columns,
                               const std::unordered_set<std::string>& keys) {
  return !keys.contains(texts_key(column_texts(row, columns)));
}

bool row_cell_absent_from_set(std::span<const database::Row> rows, size_t row, int32_t column,
                              const std::unordered_set<std::string>& raw_texts) {
  if (row >= rows.size()) return true;
  const database::RowValues& cells = rows[row].values;
  if (column < 0 || static_cast<size_t>(column) >= cells.size()) return true;
  return !raw_texts.contains(cells[static_cast<size_t>(column)].raw);
}

int32_t field_index_of(const std::vector<database::Field>& layout, const std::u16string& name) {
  return find_dbf_field(layout, name);
}

bool is_identity_only_request(const RecordSelectionRequest& request) {
  if (!request.identity_request || !request.journal_membership || request.journal_mode) {
    return false;
  }
  if (request.fields.size() != 1) return false;
  const field::LogicalFieldRef& only = request.fields.front();
  return only.kind == field::form::standard && only.number == 13 && only.is_consistent();
}

JournalFieldValue make_field_value_record(const database::FieldValue& value,
                                          field::LogicalFieldRef field, std::u16string column) {
  return {std::move(field), std::move(column), field_value_to_text(value), value.raw};
}

}  // namespace pelmora77::data
