// The provider's texts of DBF fields: a decoded field as the rest of the system shows it, the
// exact bytes written for a wide text into a field of a given type, the blank test of stored
// bytes, the journal's base-36 time of day, the strict UTF-8 to Windows-1251 conversion of
// written values, and the pending numeric values a writer applies to a row.
//
// Promises: the readers never throw (an unreadable time comes back as stored); the encoders
// return exactly the field's bytes or throw std::runtime_error with the fixed texts below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/value/numbers/decimal.h"
#include "storage/dbf/dbf_field.h"

namespace pelmora77::data {

// The raw text trimmed for a number read from its field (so "   12.50" keeps its scale),
// otherwise the reader's text of the value ("true"/"false" for logical fields).
std::u16string field_value_to_text(const database::FieldValue& value);

// UTF-8 to Windows-1251 with one- to three-byte sequences only. Throws "invalid UTF-8 fixture
// value", "truncated UTF-8 fixture value" or "fixture value is outside Windows-1251" (also for
// an ASCII character written with more bytes than it needs).
std::string utf8_to_windows1251(const std::string& utf8);

// The field's bytes for the text: "C" Windows-1251 cut to the width and padded with spaces; "D"
// eight digits from "YYYY-MM-DD" or "YYYYMMDD"; "N"/"F" the numeric field text; "L" "T" or "F".
// Throws the conversion's errors, "date must be YYYY-MM-DD for DBF field <name>", "invalid
// logical DBF value", the numeric field's errors or "unsupported writable DBF field type".
std::string encode_field_text(const database::Field& field, const std::u16string& text);
// The same for a UTF-8 text.
std::string encode_field_text(const database::Field& field, const std::string& utf8);

// True when the bytes, white space trimmed, are empty or exactly "0".
bool is_blank_or_zero(const char* bytes, size_t length);

// The journal's TIME text (base-36 ten-thousandths of a second since midnight) as "hh:mm:ss";
// "" for a blank text; the text unchanged when it is unreadable or past 23:59:59.
std::u16string format_time_of_day(const std::u16string& text);

// Decimal values waiting to be written into one row's fields, applied in the order they were
// set.
class PendingFieldValues {
 public:
  void set(uint32_t field_slot, value::Decimal number);
  size_t size() const { return values_.size(); }
  // Writes each value into `row` (a whole record, deletion flag first) at the offset of its
  // field; a failure is raised again as "<field name>: <reason>". Clears the set and adds the
  // count written to applied_total().
  void apply(const std::vector<database::Field>& fields, const std::vector<uint32_t>& offsets,
             std::vector<uint8_t>& row);
  uint64_t applied_total() const { return applied_total_; }

 private:
  std::vector<std::pair<uint32_t, value::Decimal>> values_;
  uint64_t applied_total_ = 0;
};

}  // namespace pelmora77::data
