// The record-level helpers of the gateway's operations: unsaved copies of catalog elements and
// documents, the values and lines a form sends laid over the object as stored, form rows turned
// back into document lines, and the tidied code of a newly created object.
//
// Promises: pure functions over their arguments; only lines_from_rows can fail (as a whole).
// Two fields are the same field when their logical field references are equal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/form_gateway/form_gateway.h"

namespace pelmora77::application {

// The entry's field and value; the other texts of the field value empty, its flag false.
object_runtime::FieldValue field_value_from_entry(const FieldEntry& entry);

// Each entry replaces the value (and the stored texts) of the first field value of the same
// field, or is appended; values the form did not send are kept in place.
void overlay_field_entries(std::vector<object_runtime::FieldValue>& values,
                           const std::vector<FieldEntry>& entries);

// The same rule for two lists of field values: the source's value, flags and texts win.
void merge_field_values(std::vector<object_runtime::FieldValue>& target,
                        const std::vector<object_runtime::FieldValue>& source);

// Document lines of form rows: a new row (its line flag set) has an empty line key; nothing when a
// row's line reference cannot be made.
std::optional<std::vector<object_runtime::DocumentLineState>> lines_from_rows(
    const std::vector<RowEntry>& rows, const std::u16string& document_identifier);

// A copy has no identity, code or number yet, and is neither marked nor posted.
void reset_copied_fields(std::vector<FieldEntry>& fields, bool is_document);

// The boolean false with the display texts "Ложь", "Ложь" and "".
value::V7Value make_false_value();

// Unsaved copies: no storage identity, revision 0, not stored, saved only with the create right
// and never copied again.
ObjectSessionRecord make_catalog_copy(const object_runtime::CatalogObjectState& source,
                                      const ObjectRights& rights);
ObjectSessionRecord make_document_copy(const object_runtime::DocumentObjectState& source,
                                       const ObjectRights& rights);

// True when the entries' code (standard field 1) asks for the created object's code to be shown
// trimmed: it is empty, or it has surrounding blanks while its first display text is the trimmed
// code. The first qualifying entry decides.
bool created_code_needs_trim(const std::vector<FieldEntry>& entries);

// Writes the trimmed text of the record's first standard field `number` into its three display
// texts and sets its display flag.
void trim_created_code(ObjectSessionRecord& record, int32_t number);

// The text without leading and trailing blanks, tabs, carriage returns and line feeds.
std::u16string trim_form_blanks(const std::u16string& text);

}  // namespace pelmora77::application
