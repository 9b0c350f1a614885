// The texts by which the provider names rows and pages: base-36 identity texts of DBF columns
// both ways, right-aligned field texts, the stored forms of empty references, blank tests, page
// cursors ("cursor-v2:<plan>:<position>") and record selectors ("record:<row>" or a "dbf-id:"
// identity).
//
// Promises: the conversions report unreadable input as an empty text; cursors, selectors and
// field texts raise std::runtime_error (or the standard conversion errors) with the fixed texts
// their callers turn into result codes.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77::application {
struct ApplicationModel;
struct SubcontoKindDefinition;
}  // namespace pelmora77::application
namespace pelmora77::database {
struct Table;
}
namespace pelmora77::value {
struct Reference;
struct V7Value;
}  // namespace pelmora77::value

namespace pelmora77::data {

// "  1a " -> "46"; empty for a blank text, any other character or more than 64 bits.
std::u16string base36_identity_to_decimal(const std::u16string& text);
// "46" -> "1A"; empty for an empty text, a non-digit or more than 64 bits; "0" for zero.
std::u16string decimal_to_base36(const std::u16string& text);
// The standard unsigned conversion of a decimal text: leading white space and a sign accepted,
// reading stops at the first non-digit. Throws std::invalid_argument "invalid stoull argument"
// and std::out_of_range "stoull argument out of range".
uint64_t standard_stoull(const std::u16string& text);
// The text right-aligned in the width with spaces on the left; "storage value exceeds field
// width" when longer.
std::string check_field_width(const std::string& text, size_t width);
// The value in base 36, right-aligned in the width; "storage value exceeds field width" when
// longer.
std::string base36_field_text(uint64_t value, size_t width);
// "     0   " for width 9; for width 13 "   0     0   ", or the kind's 4-character base-36
// identity followed by "     0   " when the reference names a kind. Other widths raise "empty
// reference storage width is unsupported".
std::string empty_reference_storage_text(const value::Reference& reference, size_t width);
bool is_blank_value(const value::V7Value& value);
// Empty, or only '0' and white space, after trimming.
bool is_blank_identity_text(const std::u16string& text);
const application::SubcontoKindDefinition* find_subconto_kind_by_storage_id(
    const application::ApplicationModel& model, const std::string& text);

std::u16string make_page_cursor(const std::u16string& plan, uint32_t position);
// 0 for an empty cursor; "cursor does not belong to this logical query plan", "invalid data page
// cursor" or "stoull argument out of range" for a cursor it cannot read.
uint32_t parse_page_cursor(const std::u16string& cursor, const std::u16string& plan);

// The row named by a selector: "record:<n>" (read as the standard unsigned conversion does), or
// the first live row whose identity field holds the "dbf-id:" identity; the row count when
// nothing matches.
uint32_t parse_record_selector(const database::Table& table, const std::u16string& selector,
                               const std::u16string& identity_field);

}  // namespace pelmora77::data
