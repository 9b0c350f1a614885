// Fields and decoded rows of DBF tables: the one place where the bytes of a field become a
// typed value, where a record is split into a row, and where decoded values are rendered and
// compared. Decoding never fails because of field content (numbers that cannot be read become
// Unparsed); splitting a record checks the record against the schema and throws
// std::runtime_error when they disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelmora77::database {

struct Field {
  std::string name;  // as stored in the descriptor
  char type = 'C';   // DBF type letter
  uint16_t length = 0;
  uint8_t decimals = 0;
};

enum class FieldValueKind : int32_t {
  Empty = 0,
  Text = 1,
  Integer = 2,
  Number = 3,
  Logical = 4,
  Date = 5,
  Unparsed = 6,
};

struct FieldValue {
  FieldValueKind kind = FieldValueKind::Empty;
  std::string text;  // UTF-8: Text, Date ("YYYY-MM-DD") and Unparsed values
  int64_t integer = 0;
  double number = 0;
  bool logical = false;
  std::string raw;  // the field's bytes exactly as stored
};

// How the values of the rows of one read are laid out: the kept fields in output order and
// where each one's bytes start in a row's bytes. One layout is shared by every row of a read.
struct RowLayout {
  std::vector<Field> fields;
  std::vector<uint32_t> offsets;
  uint32_t byte_length = 0;  // of a row's bytes: the kept fields' lengths together
  bool raw_mode = false;     // every value Unparsed with only `raw` set
};

// The values of one row, kept as the stored bytes of its fields and decoded when a value is
// asked for, so that a row read from a table costs little more heap than its record. Indexing
// returns the decoded value (as decode_field gives it, `raw` included).
class RowValues {
 public:
  RowValues() = default;
  // Room for the layout's bytes, zero-filled, for the reader to copy the fields into.
  explicit RowValues(std::shared_ptr<const RowLayout> layout);
  RowValues(const RowValues& other);
  RowValues& operator=(const RowValues& other);
  RowValues(RowValues&&) noexcept = default;
  RowValues& operator=(RowValues&&) noexcept = default;

  size_t size() const { return layout_ ? layout_->fields.size() : 0; }
  bool empty() const { return size() == 0; }
  // Throws std::out_of_range past the last value.
  FieldValue operator[](size_t index) const;
  FieldValue at(size_t index) const { return (*this)[index]; }

  uint8_t* bytes() { return bytes_.get(); }

 private:
  std::shared_ptr<const RowLayout> layout_;
  std::unique_ptr<uint8_t[]> bytes_;
};

struct Row {
  bool deleted = false;
  RowValues values;
};

// Decodes the field.length bytes at `bytes`.
FieldValue decode_field(const Field& field, const uint8_t* bytes);

// Splits a whole record (first byte: deletion flag) into the values of every field and counts
// one decoded row.
Row decode_dbf_record_fields(const std::vector<Field>& schema, const uint8_t* record,
                             size_t length);

// Per-record body of a projected read: `offsets` holds each schema field's offset in the
// record, `kept` the indexes of the fields to decode, in output order. In raw mode every value
// is Unparsed with only `raw` set. Counts one decoded row.
Row decode_projected_dbf_record(const std::vector<Field>& schema,
                                const std::vector<size_t>& offsets, const std::vector<size_t>& kept,
                                const uint8_t* record, size_t length, bool raw_mode);

// The same for many records of one read: the layout is built once and shared by the rows.
class ProjectedRowDecoder {
 public:
  ProjectedRowDecoder(const std::vector<Field>& schema, const std::vector<size_t>& offsets,
                      const std::vector<size_t>& kept, bool raw_mode);
  Row decode(const uint8_t* record, size_t length) const;

 private:
  std::vector<size_t> source_offsets_;  // of each kept field in the record
  std::shared_ptr<const RowLayout> layout_;
};

// Byte offsets of the fields in a record (the first field at 1, after the deletion flag).
std::vector<size_t> dbf_field_offsets(const std::vector<Field>& schema);

std::string logical_field_text(const FieldValue& value);
bool field_value_truth(const FieldValue& value);
int compare_field_values(const FieldValue& a, const FieldValue& b);
int compare_field_with_literal(const FieldValue& value, const std::string& literal);
std::optional<std::string> normalize_date_literal(const std::string& literal);

// Index of the first field whose name equals `name` ignoring ASCII case; throws
// std::runtime_error "unknown DBF column: <name>".
size_t require_field_index(const std::vector<Field>& schema, const std::string& name);

}  // namespace pelmora77::database
