// Identities of objects in their DBF tables. Outside the storage layer a row's identity bytes
// (base-36 text padded with spaces) travel as the text "dbf-id:" + upper-case hexadecimal of
// the bytes, which keeps the padding through every text channel; table-part lines as
// "dbf-line:<owner>:<line>". Also here: finding a row by identity, the 13-byte texts stored for
// accounting subconto values, base-36 readers and the kind words of binding types.
//
// Promises: parsing and lookups report absence, never an error; the subconto and storage-number
// operations raise std::runtime_error with fixed texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelmora77::application {
struct ApplicationModel;
struct SubcontoKindDefinition;
}  // namespace pelmora77::application
namespace pelmora77::database {
struct Table;
}
namespace pelmora77::value {
struct V7Value;
}

namespace pelmora77::data {

struct BindingEntry;
struct DataDictionaryMap;

std::u16string make_dbf_identity(const std::string& bytes);
// Present for "dbf-id:" followed by pairs of hexadecimal digits of either case.
std::optional<std::string> parse_dbf_identity(const std::u16string& text);
std::u16string make_line_identity(const std::string& owner_bytes, const std::string& line_bytes);

// The identity bytes of the field width for a reference: its own when they have that width,
// else the stored bytes of the one row of its catalog or document table that the identity names.
// Raises "reference has no canonical DBF identity: <kind>:<metadata>:<storage>" otherwise.
std::string canonical_dbf_identity(const DataDictionaryMap& map, const value::V7Value& value,
                                   size_t width);

// The first live row whose field holds the identity's bytes; failing that, the one live row
// whose field trimmed of spaces equals the identity trimmed (none when two do).
std::optional<uint32_t> find_row_by_identity(const database::Table& table, int32_t column,
                                             const std::u16string& identity);

std::string enumeration_subconto_identity(const value::V7Value& value);
std::string reference_subconto_identity(const value::V7Value& value, size_t width);
// 13 bytes: blanks for an empty value; the 9-byte identity and 4 spaces for a fixed kind; else
// the value's kind as 4 base-36 characters and the 9-byte identity.
std::string subconto_storage_text(const value::V7Value& value,
                                  const application::SubcontoKindDefinition* kind);

// The decimal text of a base-36 number (no trimming); none for an empty text, another
// character or more than 64 bits.
std::optional<std::u16string> parse_base36(const std::u16string& text);
// "invalid base36 storage identity" for an unreadable text.
uint64_t decode_base36_storage_number(const std::string& text);
// The first name of the enumeration value stored as `stored` (base-36), the decimal identity
// when the enumeration has no such value, empty for "0"; none when unreadable.
std::optional<std::u16string> enumeration_value_text(const application::ApplicationModel& model,
                                                     const std::u16string& enumeration,
                                                     const std::u16string& stored);

bool is_catalog_reference_type(const BindingEntry& entry, size_t width);
bool is_document_reference_type(const BindingEntry& entry, size_t width);
bool is_enumeration_type(const BindingEntry& entry);
bool is_any_reference_type(const BindingEntry& entry, size_t width);

}  // namespace pelmora77::data
