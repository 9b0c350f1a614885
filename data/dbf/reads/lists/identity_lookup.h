// The row of one identity (a catalog's ID, a document's IDDOC) found through the table's identity
// tag in its CDX index, reading only that row. The lookup is strict: it uses the index only when
// the tag is exactly the expected one (the bare column, filter ".NOT.DELETED()", ascending, of the
// column's width) and the identity is unique in it; otherwise it reports a reason and the caller
// reads the table another way.
//
// Promises: never throws; never changes a file. A lookup that finds no key succeeds with no rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/dbf/dbf_table.h"

namespace pelmora77::data {

struct IdentityLookup {
  database::Table rows;                  // zero or one row, with the caller's projection
  std::vector<uint32_t> record_numbers;  // 0-based, parallel to rows
  std::string tag;
  uint32_t nodes_visited = 0;
  uint32_t rows_read = 0;  // DBF rows the lookup read: the collected one, or none
  bool ok = false;
};

// Reasons: "identity-unavailable", "identity-key-width", "identity-tag-incompatible",
// "identity-nonunique", "identity-cdx-unavailable".
void lookup_identity_rows(IdentityLookup& result, const std::u16string& table_path,
                          const std::vector<database::Field>& header,
                          const std::vector<std::string>& projection, const std::string& key_column,
                          const std::string& identity, std::u16string* reason);

}  // namespace pelmora77::data
