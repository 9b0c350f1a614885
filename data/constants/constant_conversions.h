// The conversions the constant reads share: the base-36 ID of a definition, date texts of
// 1SCONST rows, the stored forms of catalog, enumeration and account references, and the view
// of a constant or an attribute definition that the reads consult.
//
// Promises: pure functions; nothing throws for bad input (failures are empty texts or the
// status `unavailable`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/constants/constant_value_source.h"

namespace pelmora77::constant {

// What the reads need of a constant or attribute definition.
struct StoredValueDefinition {
  std::u16string metadata_id;  // decimal identifier; its base-36 form is the 1SCONST ID
  std::u16string name;         // the name history records carry
  std::u16string type_name;    // "S", "Строка", "D", "B", "U", ...
  std::u16string type_object_name;  // the qualified type ("Справочник.Товары"), may be empty
  std::u16string kind_word;  // "catalog", "enumeration", "account", ...
  std::u16string object_id;  // identifier of the referenced object kind
  bool reference_flag = false;
  bool periodic = false;
  int32_t length = 0;
  int32_t precision = 0;
};

StoredValueDefinition stored_definition(const application::ConstantDefinition& constant);
StoredValueDefinition stored_definition(const application::MetadataParameter& attribute);

// "1296" -> "100": the decimal identifier in upper-case base 36; empty for an empty text, a
// non-digit or more than 64 bits.
std::string base36_id(const std::u16string& metadata_id);

// White space trimmed; eight digits "YYYYMMDD" become "YYYY-MM-DD"; a longer text is cut to its
// first 10 characters; anything shorter is returned trimmed.
std::u16string normalize_date_text(std::u16string_view text);
// The same for the stored bytes of a DATE field.
std::u16string normalize_date_bytes(std::string_view bytes);

bool is_string_type(const std::u16string& type_name);
bool is_date_type(const std::u16string& type_name);
// No type object, kind word or object identifier, and a type name that is empty or undefined.
bool is_untyped(const StoredValueDefinition& definition);
// "Справочник", "catalog", or "B" with the kind word "catalog"; no object named.
bool is_generic_catalog(const StoredValueDefinition& definition);

// 4 characters of base-36 catalog identifier and 9 of element identity.
ConstantReadResult generic_catalog_value(std::u16string text,
                                         const std::optional<std::u16string>& date);
// The reference of the definition's kind word ("enumeration", "account", "catalog").
ConstantReadResult typed_reference_value(const StoredValueDefinition& definition,
                                         const std::u16string& text,
                                         const std::optional<std::u16string>& date);
// A date type's text becomes "YYYY-MM-DD 00:00:00"; other types keep the text.
std::u16string complete_date_type(const std::u16string& type_name, const std::u16string& text);

// The raw id of a reference: not empty, identity mode 1 and "dbf-id:" with an even, non-zero
// number of hexadecimal digits; nothing otherwise.
std::optional<std::string> decode_reference_identity(const value::Reference& reference);

// Windows-1251 bytes as UTF-16 without trimming.
std::u16string text_of_bytes(std::string_view bytes);

}  // namespace pelmora77::constant
