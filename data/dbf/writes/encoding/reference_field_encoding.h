// The stored texts of reference-typed values in catalog and document columns. A column of a
// reference type holds the 9-character identity of the object, or 13 characters (the kind's 4
// base-36 characters, then the identity) when the kind is left open; a universal column holds
// a value of any type in 23 characters (a type letter and the payload).
//
// Promises: nothing is written; the encoders keep no state; every failure is a
// std::runtime_error (or the standard conversion errors of a metadata identifier that is not
// decimal) with the fixed texts below.
#pragma once

#include <cstddef>
#include <string>

namespace pelmora77::value {
struct V7Value;
}

namespace pelmora77::data {

struct BindingEntry;
struct FieldEncodingContext;

// The column text of a value in the column the binding describes (its declared type, reference
// kind in type_detail_1 and reference identifier in type_detail_2), `width` characters wide.
// Empty forms: "     0   " (9) and "   0     0   " (13); blank texts, "U", undefined and empty
// values are empty. Raises, among others, "generic catalog C9 requires a typed catalog
// reference", "generic document field requires a typed document value", "generic document
// provider identity width mismatch", "generic document field requires a typed document
// reference", "generic enumeration field requires a typed enumeration value", "account field
// requires a typed account reference;...", "dynamic reference storage not implemented",
// "reference field needs a selected value;...", "reference metadata does not match field" and
// "generic reference field needs a typed reference value".
std::string encode_reference_field(const value::V7Value& value, const BindingEntry& binding,
                                   const FieldEncodingContext& context, size_t width);

// The 23 characters of a universal column: "B1"/"O1" + kind (4) + identity (9) for catalog and
// document references, "N" + digits for numbers, "N1"/"N0" for booleans, "D" + YYYYMMDD for
// dates, "S" + Windows-1251 text for strings; padded with spaces. Raises "universal field
// requires a typed reference", "non-empty universal reference requires concrete metadata",
// "universal field storage type not implemented;kind=<k>" and "universal field value does not
// fit C23 storage".
std::string encode_universal_field(const value::V7Value& value,
                                   const FieldEncodingContext& context);

}  // namespace pelmora77::data
