// The conversions every editable form uses between what the user sees and what the gateway's
// records hold: text typed into a field becomes a typed value of the field's kind (with the
// form's limits of length and precision), a field's value becomes the language's value, and a
// record's object key becomes the language value of a reference to that object.
//
// Promises: pure functions; failures are ASCII codes without a message (the caller chooses the
// text it shows); references and other kinds that cannot be typed are refused, never guessed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/value/applied/v7_value.h"
#include "core/value/runtime/runtime_value.h"
#include "data/form_gateway/form_gateway.h"

namespace pelmora77::application {

struct FormScalarInput {
  bool ok = false;
  value::V7Value typed;
  module::RuntimeValue value;
  std::string code;  // empty on success (and when only the value bridge refused)
};

// Parses `text` by the kind of the field's current value: texts (kinds 3, 4, 19), dates, numbers
// and booleans ("0" or "1"). A maximum length of 0 or less and a negative precision set no limit.
// Retyping a date without time over the same day keeps the field's time.
FormScalarInput parse_form_scalar_input(const FieldEntry& field, const std::u16string& text,
                                        int32_t max_length, int32_t precision);

// The language sees a boolean field as the integer 1 or 0; a value the bridge refuses is
// undefined.
module::RuntimeValue form_field_to_value(const FieldEntry& field);

// The reference to the record's object; none for a kind without references or an object that is
// not stored yet.
std::optional<module::RuntimeValue> record_reference_value(const ObjectSessionRecord& record);
std::optional<module::RuntimeValue> key_reference_value(const data::ObjectKey& key);

}  // namespace pelmora77::application
