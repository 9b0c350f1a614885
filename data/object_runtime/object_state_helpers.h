// The small operations that turn provider rows into object states and back: checked references
// from provider identities, the conversion of provider cells, field values and document lines,
// field lookups and flags, the document position key, object keys, change sets and the codecs
// of "dbf-id:" identities and base-36 numbers.
//
// Promises: pure functions over their arguments; nothing throws for bad input (only allocation
// failure propagates); a conversion that fails reports it and leaves no half-made result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/dbf/provider/provider_records.h"
#include "data/dbf/writes/field_change.h"
#include "data/object_runtime/object_state.h"

namespace pelmora77::object_runtime {

// A reference handed in for a load or a command: kind and metadata named, no logical value
// identity (unless `allow_logical`, for accounts), and an identity that fits its identity mode.
bool is_confirmed_reference(const value::Reference& reference, bool allow_logical = false);

// The reference of an identity the provider returned: value kind 10, 8, 13 or 22 by the object
// kind; a document without its own type identity takes its metadata identity as type.
std::optional<value::Reference> reference_from_identity(const data::ObjectKey& identity);

// The object key of a reference: object kind, metadata, storage and type identity.
data::ObjectKey make_object_key(const value::Reference& reference);

// The value of a provider cell, or nothing when a reference it holds is not well formed. An
// untyped cell becomes a text value of the cell's display (else stored) text.
std::optional<value::V7Value> convert_provider_value(const data::FieldValue& cell);

// Field values paired position by position up to the shorter list; nothing when a value does
// not convert.
std::optional<std::vector<FieldValue>> make_field_values(
    const std::vector<data::RecordField>& columns, const std::vector<data::FieldValue>& cells);

// The lines of a document page in the provider's order; nothing when a line's reference or
// fields cannot be made.
std::optional<std::vector<DocumentLineState>> make_document_lines(
    const std::u16string& document_metadata, const std::vector<data::RecordField>& columns,
    const std::vector<data::DataRow>& rows);

// The first field value of standard field `number`, or none.
const FieldValue* find_field_value(const std::vector<FieldValue>& fields, int32_t number);

// The field as a flag: "true", "1", "T" or "*"; false when the field is absent.
bool read_boolean_field(const std::vector<FieldValue>& fields, const field::LogicalFieldRef& ref);

// Present, marked (standard field 6) and posted (standard field 11); the rest false.
ObjectFlags read_state_flags(const std::vector<FieldValue>& fields);

// Exactly one well-formed field reference, standard field 13: the identity column alone.
bool is_single_standard_field(const std::vector<field::LogicalFieldRef>& fields);

// A number value holding the decimal text of the integer.
value::V7Value make_number_value(int64_t number);

// "0", the eight date digits, the time as 9 digits, the object number as 10 digits and the
// three database sign characters; empty when the date, time or identity cannot be read.
std::u16string make_document_position_key(const std::vector<FieldValue>& fields,
                                          const std::u16string& storage_id);

// A view with a number, a token and an owner.
bool is_read_view_usable(const RuntimeReadView& view);

// The bytes of "dbf-id:" followed by a non-empty even number of hexadecimal digits.
std::optional<std::string> decode_dbf_id(const std::u16string& text);
// One to six characters 0-9, A-Z, a-z as a base-36 number.
std::optional<uint64_t> parse_base36(const std::string& text);
std::string trim_blanks(const std::string& bytes);
std::u16string pad_decimal(uint64_t number, size_t width);

// The change set of field values: well-formed attribute and standard field references of the
// object itself (not of a table part), in order, each with its value only.
std::vector<data::FieldChange> make_field_assignments(const std::vector<FieldValue>& fields);

// True when the change set changes standard field `number` (and nothing else in that change).
bool has_standard_field_change(const std::vector<data::FieldChange>& changes, int32_t number);
// Removes the changes of standard fields 6 (deletion mark) and 13 (identity), keeping the order:
// a catalog command never writes them as fields.
void remove_standard_field_changes(std::vector<data::FieldChange>& changes);

// True when any field value holds a reference with a native object number identity.
bool has_native_cobjid_value(const std::vector<FieldValue>& fields);

// A failed state: every member at its default but the two texts.
ObjectState make_object_command_failure(std::u16string code, std::u16string message);

}  // namespace pelmora77::object_runtime
