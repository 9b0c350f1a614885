// CDX key expressions as the provider evaluates them on raw DBF records: an expression is
// compiled once against a table layout into a short list of key parts (record bytes copied,
// literals, numbers right-aligned, optionally upper-cased in Windows-1251), and each record's
// key is then built by copying bytes, with no general expression engine. Adjacent raw fields
// compile to one part, so "DTOS(DATE)+TIME+IDDOC" over adjacent fields is one copy.
//
// Also here: the tag filters the provider understands, and how the journal reader recognises
// the document journal's standard tags among the tags of a CDX file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/cdx/cdx_reader.h"
#include "storage/dbf/dbf_table.h"

namespace pelmora77::data {

enum class CdxKeyPartKind : int32_t {
  record_bytes = 0,  // `count` record bytes from `offset`, as they are
  literal = 1,       // the literal text
  right_aligned = 2  // record bytes trimmed of white space, right-aligned in `width`
};

struct CdxKeyPart {
  CdxKeyPartKind kind = CdxKeyPartKind::record_bytes;
  int32_t offset = 0;
  int32_t count = 0;
  int32_t width = 0;
  std::string literal;
  bool upper = false;
};

struct CdxKeyLayout {
  std::vector<CdxKeyPart> parts;
  uint32_t total_width = 0;  // the key length
};

// The index of the field (name compared without regard to ASCII case), or -1 when the layout
// has none.
int32_t find_dbf_field(const database::Table& layout, std::string_view name);

// One token of a key expression: UPPER(...), DTOS(field), STR(field,width),
// SUBSTR(field,start,length), a double-quoted literal or a field name. Throws
// "unsupported CDX STR expression", "unsupported CDX SUBSTR expression",
// "unsupported CDX SUBSTR range", "missing DBF field: <name>", "invalid stoul argument" or
// "stoul argument out of range".
CdxKeyPart compile_cdx_key_token(const database::Table& layout, std::string_view token);

// The whole expression, cut at every "+" (quotes and parentheses are not looked at).
CdxKeyLayout compile_cdx_key_layout(const database::Table& layout, std::string_view expression);

// The key of one record (delete flag first), cleared first. Throws "storage value exceeds field
// width" when a right-aligned number does not fit, and "DBF schema does not match record width"
// when the record is too short for the layout.
void build_cdx_key(const CdxKeyLayout& layout, std::span<const uint8_t> record, std::string& key);
void build_cdx_key_bytes(const CdxKeyLayout& layout, std::span<const uint8_t> record,
                         std::vector<uint8_t>& key);

// Whether a tag's filter admits a record with this delete flag byte: "" admits every record,
// ".NOT.DELETED()" the live ones, "DELETED()" the deleted ones (compared exactly). Any other
// filter throws "unsupported CDX filter: <filter>".
bool cdx_filter_admits(std::string_view filter, uint8_t delete_flag);

// The journal's standard tags, each recognised only when name, expression, filter, order and
// key length are exactly the template's.
enum class JournalIndexTag {
  document_kind,              // DOCTYPE, any key length
  date_order,                 // ACDATETIM, key length 23
  document_kind_with_length,  // DOCTYPE, key length = IDDOCDEF width + 23
};

// The first tag in directory order that matches the variant, or tags.end().
std::vector<database::CdxTagMetadata>::const_iterator find_journal_index_tag(
    const std::vector<database::CdxTagMetadata>& tags, JournalIndexTag variant,
    uint32_t iddocdef_width = 0);

}  // namespace pelmora77::data
