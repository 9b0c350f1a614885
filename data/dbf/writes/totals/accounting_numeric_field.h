// Accounting amounts and quantities stored in numeric DBF fields: the configuration may give an
// attribute a shorter length or fewer decimals than its field, and a value is rounded to the
// effective shape before it is written in the field's own shape. Values that do not parse or do
// not fit stop the write with the attribute named, instead of being cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/value/applied/v7_value.h"
#include "core/value/numbers/decimal.h"
#include "storage/dbf/dbf_field.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

struct AccountingNumericSpec {
  char type = 'N';
  uint32_t width = 0;
  uint32_t decimals = 0;
};

struct AccountingNumericField {
  database::Field field;            // the DBF field as the table declares it
  AccountingNumericSpec effective;  // after the configured length and precision
  std::string attribute;            // named in messages
};

// Throws "accounting numeric field is not DBF numeric: <field>" (and "missing DBF field: <field>"),
// "accounting numeric precision is invalid: <attribute>" for a negative precision,
// "accounting numeric length is invalid: <attribute>" for a length below 1 and
// "accounting numeric length exceeds DBF field: <attribute>". A configured text that is not a
// whole number is no configuration.
AccountingNumericField accounting_numeric_field(const own_document_storage::Image& image,
                                                std::string_view field_name,
                                                std::string_view configured_length,
                                                std::string_view configured_precision,
                                                std::string_view attribute);

// The value rounded (exact halves away from zero) to the effective decimals, and the text the
// field stores. Throws "accounting numeric field is invalid: <attribute>;kind=...;decimal-length=
// ...;scalar-length=...;comma=0|1;exponent=0|1" for a value that is no decimal, "accounting
// numeric value cannot be normalized: <attribute>" when rounding fails and "accounting numeric
// value exceeds DBF field: <attribute>" when the text is longer than the field or the effective
// length.
std::pair<value::Decimal, std::string> normalize_accounting_numeric(
    const AccountingNumericField& spec, const value::V7Value& value);

}  // namespace pelmora77::data
