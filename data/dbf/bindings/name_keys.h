// The small name operations of the data provider: trimming and upper-casing, the name key that
// makes metadata words comparable, the folded text of dictionary descriptions, the standard
// fields with their DBF columns and captions, the storage route and binding key of a logical
// field, and the lookups of a dictionary table, a dictionary field and a DBF column.
//
// Promises: every lookup reports a miss or an ambiguity as "none"; nothing here throws for bad
// input; everything is safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/applied/logical_field_ref.h"

namespace pelmora77::database {
struct Field;
}

namespace pelmora77::data {

struct DictionaryTable;
struct DictionaryField;

// Object kind codes of the route operations.
namespace object_kind {
inline constexpr int32_t catalog = 0;
inline constexpr int32_t document_header = 1;
inline constexpr int32_t document_lines = 2;
inline constexpr int32_t journal = 3;
}  // namespace object_kind

// Signed decimal text of a number.
std::u16string decimal_text(int64_t number);
// Leading and trailing white space removed.
std::u16string trim_white_space(const std::u16string& text);
// Latin and Cyrillic letters upper-cased (ё to Ё); nothing else changes.
std::u16string to_upper_wide(const std::u16string& text);
// Trimmed; A-Z and А-Я lowered, Ё to ё; white space, '_', '-' and '.' removed.
std::u16string normalize_name_key(const std::u16string& text);
// normalize_name_key(text) == key, folded on the fly without making the key.
bool name_key_equals(std::u16string_view text, std::u16string_view key);
// Trimmed; A-Z and А-Я lowered, Ё to ё; nothing removed.
std::u16string fold_name_text(const std::u16string& text);
// fold_name_text(text) == folded, without making the folded text.
bool folded_name_equals(std::u16string_view text, std::u16string_view folded);
// Description keys: a "(P)" mark of a periodic attribute dropped, or the word "справочник".
std::u16string dd_description_key(const std::u16string& text);
std::u16string catalog_description_key(const std::u16string& text);

// The DBF column of standard field 1..13 for an object kind code (13: "ID" for a catalog,
// "IDDOC" otherwise); empty for any other number.
std::u16string standard_field_column(int32_t number, int32_t object_kind_code);
// The caption the system shows for a standard field; "Системное поле" for any other number.
std::u16string standard_field_caption(int32_t number);
// The standard field number whose column is this DBF column for an owner kind, if any.
std::optional<int32_t> find_standard_field(const std::u16string& column, int32_t owner_kind);

// "metadata:<name>", "system:<number>" or "presentation:<text>"; empty for an inconsistent field.
std::u16string describe_storage_route(const field::LogicalFieldRef& field);
// The same texts without the consistency check (diagnostics).
std::u16string describe_field_ref(const field::LogicalFieldRef& field);
// "<kind code>|<identity>|<storage route>".
std::u16string make_binding_key(int32_t object_kind_code, const std::u16string& identity,
                                const field::LogicalFieldRef& field);

// The dictionary table of an object: by kind code and identifier (the journal by kind alone),
// then, for a catalog with a description, the one table whose description has the same catalog
// description key.
const DictionaryTable* find_dd_table(const std::vector<DictionaryTable>& tables,
                                     int32_t object_kind_code, const std::u16string& identifier,
                                     const std::u16string* description);
// A field of a dictionary table by name, or by the one description that matches (a periodic
// description cut at 20 characters matches a longer one that begins with it).
const DictionaryField* find_dd_field(const DictionaryTable& table, const std::u16string& name,
                                     const std::u16string* description);

// The index of the layout's field of this name (upper-cased, ASCII only, case ignored); -1
// when absent.
int32_t find_dbf_field(const std::vector<database::Field>& layout, const std::u16string& name);

}  // namespace pelmora77::data
