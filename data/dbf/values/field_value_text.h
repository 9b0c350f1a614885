// Typed readings of stored field texts: the boolean and flag readings of a decoded field, the
// text written for a value, and the values that the legacy base keeps as typed texts ("N12.5",
// "S...", "D20240315", "B"/"O" references) or as reference fields of 9 or 13 bytes.
//
// Promises: nothing here throws for bad input (only allocation failure propagates); an
// unreadable typed text or reference field gives no value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/value/applied/v7_value.h"

namespace pelmora77::database {
struct FieldValue;
}

namespace pelmora77::data {

// The field's text (field_value_to_text) as a name key is one of "1", "t", "true", "y", "yes",
// "*"; the strict reading accepts only "1", "t" and "true".
bool parse_boolean_text(const database::FieldValue& value);
bool parse_strict_boolean_text(const database::FieldValue& value);

// The text's name key read as a whole decimal integer has a bit in common with the mask; false
// for any other text.
bool text_flags_include(const std::u16string& text, uint64_t mask);

// The text written for a value: a date's date text, a number's digits, "1"/"0" for a boolean,
// every other value's text; UTF-8.
std::string value_storage_text(const value::V7Value& value);

// The UTF-8 text a field is written from for a value: strings and scalars as they are, numbers
// as their digits, dates as "YYYY-MM-DD", booleans "true"/"false", undefined and empty values
// blank, a reference its stored identity bytes ("     0   " when empty). Nothing for any other
// value (an object, a table, a reference without a stored identity).
std::optional<std::string> value_to_field_text(const value::V7Value& value);

// The value of a typed text. `requested_kind` is the value kind the caller expects; for
// value::kind::catalog_reference and value::kind::document_reference an empty text, "0" and a
// blank identity give the empty reference of that kind, and a reference of the other kind gives
// no value. An empty reference whose kind alone is known (its metadata object is not) carries
// a reference with only `object_kind` and `empty` set.
std::optional<value::V7Value> value_from_typed_text(const std::u16string& text,
                                                    int32_t requested_kind);

// The value of a stored reference field: a blank field of 9 or 13 bytes is the empty reference
// of the requested kind; "B"/"O" + base-36 kind + identity a catalog or document reference;
// for a requested reference, a 13-byte field is the kind's 4 base-36 characters and the 9
// identity bytes. References carry the decimal metadata identity and the "dbf-id:" text of the
// identity bytes. Anything else is read as UTF-8 typed text.
std::optional<value::V7Value> decode_reference_field(const char* bytes, size_t length,
                                                     int32_t requested_kind);
std::optional<value::V7Value> decode_typed_field(const char* bytes, size_t length);

// A decoded field as the readers compare it: its text (field_value_to_text) and its bytes.
struct DecodedFieldText {
  std::u16string text;
  std::string raw;
};
DecodedFieldText decode_field_text(const database::FieldValue& value);

}  // namespace pelmora77::data
