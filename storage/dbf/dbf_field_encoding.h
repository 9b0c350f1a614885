// Encoding of values given as UTF-8 text into the exact bytes that a writable DBF field
// (character, date, numeric or logical) must hold. Every function returns exactly the field's
// bytes or throws std::runtime_error with a message naming the field; nothing is truncated or
// rounded silently beyond the field's declared decimals.
#pragma once

#include <string>

#include "storage/dbf/dbf_field.h"

namespace pelmora77::value {
class Decimal;
}

namespace pelmora77::database {

std::string writable_field_text(const Field& field, const std::string& value);

// Numbers: given as text, as a decimal (rounded to the field's decimals), or already rounded
// by the caller (the sign rule looks at the unrounded value so that -0.004 stays "-0.00").
std::string numeric_field_text(const Field& field, const std::string& text);
std::string require_numeric_field(const Field& field, const value::Decimal& number);
std::string rounded_numeric_field_text(const Field& field, const value::Decimal& unrounded,
                                       const value::Decimal& rounded);

}  // namespace pelmora77::database
