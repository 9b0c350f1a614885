// How a constant or periodic attribute value becomes the stored text of the constants table
// 1SCONST: the check of the table's layout that the writers rely on, the text of a value for the
// VALUE column (cut into VALUE parts when it is longer than the column), the texts of periodic
// numbers, catalog values and dates, and the space filling of a text to its column.
//
// Promises: nothing here changes a row. The value encoders report a refused value through their
// error text (a kebab-case code) and an empty result; the layout check and the periodic encoders
// throw std::runtime_error with fixed texts, which the writers turn into their own results.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::application {
struct ConstantDefinition;
struct MetadataParameter;
}  // namespace pelmora77::application
namespace pelmora77::value {
struct V7Value;
}
namespace pelmora77::data::own_document_storage {
struct Image;
}

namespace pelmora77::data {

// What the encoders read of a constant or an attribute: its type name ("Число", "S", ...), its
// qualified type text ("Справочник.Товары"), its typed kind word ("catalog", "enumeration",
// "account", ...), the decimal metadata identity it declares (may be empty), whether its type
// was resolved against the model, and the declared length and scale of its numbers.
struct ConstantValueDefinition {
  std::u16string type_name;
  std::u16string qualified_type;
  std::u16string typed_kind;
  std::u16string metadata_id;
  bool typed = false;
  int32_t length = 0;
  int32_t scale = 0;
};
ConstantValueDefinition constant_value_definition(const application::ConstantDefinition& constant);
ConstantValueDefinition constant_value_definition(const application::MetadataParameter& attribute);

// The class of value a definition holds (application::type_class): a typed kind word makes it a
// reference whatever its type name says, since the legacy one-letter code of a catalog is the
// same letter as the boolean's.
int32_t constant_value_class(const ConstantValueDefinition& definition);

// What the encoders need of the provider.
struct ConstantEncodingContext {
  // The account's stored reference text of width 13 (the chart's kind identifier and the
  // account identifier). Throws when the account cannot be resolved. Unset: no account value
  // can be stored.
  std::function<std::string(const value::V7Value&)> account_reference_text;
};

// Column checks of 1SCONST, in this order: OBJID C9, ID C4, DATE D8, PARTNO N3, VALUE C23,
// DOCID C9, TIME C6, ACTNO N6, LINENO N4, TVALUE C3.
struct ConstantStorageColumn {
  const char* name;
  char type;
  uint16_t width;
};
const std::vector<ConstantStorageColumn>& constant_storage_columns();

// The column's index in the image's layout. Throws "1SCONST schema is not the confirmed Marlo
// layout: <column>" when its type letter or width differs, and the image's "missing DBF field: "
// when the column is absent.
uint32_t check_constant_storage_column(own_document_storage::Image& image, std::string_view column,
                                       char type, uint16_t width);
// Every column of constant_storage_columns, in order; the first mismatch throws.
void check_constant_storage_layout(own_document_storage::Image& image);

// "46" -> "1A": upper-case base-36 digits of a decimal text of at most 64 bits; empty for an
// empty text, a non-digit or an overflow; "0" for zero.
std::string decimal_to_base36_text(const std::string& decimal);

// The ID text of a decimal metadata identity: base 36, right-aligned in 4 ("46" -> "  1A");
// empty when the identity is not decimal or needs more than 4 characters.
std::string constant_storage_id(const std::u16string& metadata_id);

// The stored text of a value (Windows-1251 where it holds text), or nothing with the error set
// to one of "constant-type-unsupported", "constant-typed-scalar-required",
// "constant-scalar-encoding-invalid", "constant-typed-enumeration-required",
// "constant-typed-catalog-required", "constant-typed-account-required",
// "constant-storage-identity-invalid".
std::optional<std::string> encode_constant_value(const ConstantEncodingContext& context,
                                                 const ConstantValueDefinition& definition,
                                                 const value::V7Value& value,
                                                 std::u16string& error);

// The VALUE parts of a value, each exactly as wide as the image's VALUE column: none for a blank
// value (undefined, empty, an empty text or date, an empty reference), one part of spaces for an
// empty stored text. Nothing with the error set as encode_constant_value does, or to
// "constant-storage-schema-unsupported" when the VALUE column has no width.
std::optional<std::vector<std::string>> encode_constant_value_parts(
    own_document_storage::Image& image, const ConstantEncodingContext& context,
    const ConstantValueDefinition& definition, const value::V7Value& value, std::u16string& error);

// The VALUE text of a periodic catalog attribute, padded to the column: the 9 identity bytes of
// a typed catalog; for an untyped one (allowed only with allow_untyped, when the definition
// names no kind word and no metadata identity and its type name is "Справочник" or "catalog")
// the catalog's base-36 identity right-aligned in 4 and the 9 bytes. An empty reference stores
// "     0   ". Throws "periodic attribute catalog type conflicts with metadata", "periodic
// attribute catalog identity is not canonical", "periodic attribute catalog metadata identity is
// invalid" and "periodic attribute catalog identity exceeds storage".
std::string encode_periodic_catalog_value(own_document_storage::Image& image,
                                          const ConstantValueDefinition& definition,
                                          bool allow_untyped, const value::V7Value& value);

// "YYYYMMDD" from "YYYY-MM-DD..." or from eight digits; throws "periodic attribute date is
// invalid".
std::string encode_periodic_date(const std::u16string& date);

// The 23-character VALUE text of a periodic number rounded to the declared scale: right-aligned
// in length + 1 characters, then spaces. Throws "periodic attribute value is not numeric",
// "periodic attribute value cannot be rounded to confirmed scale", "periodic numeric attribute
// length exceeds VALUE storage" and "periodic numeric value exceeds declared attribute length".
std::string encode_periodic_number(const value::V7Value& value,
                                   const ConstantValueDefinition& definition);

// The text followed by spaces up to the width; throws "constant storage value exceeds field
// width" when it is longer.
std::string pad_constant_text(const std::string& text, size_t width);

}  // namespace pelmora77::data
