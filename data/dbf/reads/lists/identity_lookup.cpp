// The identity index lookup.
#include "data/dbf/reads/lists/identity_lookup.h"

#include <exception>
#include <filesystem>

#include "data/dbf/bindings/name_keys.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/dbf/row_selection.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

bool refuse(IdentityLookup& result, std::u16string* reason, const char16_t* code) {
  result.ok = false;
  result.rows.rows.clear();
  if (reason != nullptr) *reason = code;
  return false;
}

}  // namespace

void lookup_identity_rows(IdentityLookup& result, const std::u16string& table_path,
                          const std::vector<database::Field>& header,
                          const std::vector<std::string>& projection, const std::string& key_column,
                          const std::string& identity, std::u16string* reason) {
  result.ok = false;
  result.record_numbers.clear();
  result.rows_read = 0;
  const int32_t column =
      find_dbf_field(header, std::u16string(key_column.begin(), key_column.end()));
  if (column < 0 || identity.empty()) {
    refuse(result, reason, u"identity-unavailable");
    return;
  }
  const database::Field& field = header[static_cast<size_t>(column)];
  if (field.type != 'C' || field.length != identity.size()) {
    refuse(result, reason, u"identity-key-width");
    return;
  }
  try {
    const std::filesystem::path dbf = database::to_fs_path(table_path);
    std::filesystem::path cdx = dbf;
    cdx.replace_extension(".CDX");
    const database::CdxTagMetadata* chosen = nullptr;
    const std::vector<database::CdxTagMetadata> tags = database::read_cdx_tags(cdx);
    for (const database::CdxTagMetadata& tag : tags) {
      if (tag.key_expression == field.name && tag.filter_expression == ".NOT.DELETED()" &&
          !tag.descending && tag.key_length == field.length) {
        chosen = &tag;
        break;
      }
    }
    if (chosen == nullptr) {
      refuse(result, reason, u"identity-tag-incompatible");
      return;
    }
    const database::CdxKey key(identity.begin(), identity.end());
    const database::CdxSeekPage seek =
        database::seek_cdx_prefix(cdx, chosen->name, key, 0, 2, true);
    if (seek.match_count >= 2 || seek.records.size() >= 2) {
      refuse(result, reason, u"identity-nonunique");
      return;
    }
    // Only the collected row is read: no match reads the layout alone. The tag's filter keeps
    // deleted rows out, so a row found deleted means the index is stale and answers nothing.
    std::vector<uint32_t> rows;
    if (!seek.records.empty()) rows.push_back(seek.records.front() - 1);
    database::TableSelection selection =
        database::read_table_with_stats(dbf, projection, rows, false, 0);
    result.rows = std::move(selection.table);
    result.record_numbers = std::move(selection.record_numbers);
    result.rows_read = static_cast<uint32_t>(rows.size());
    result.tag = chosen->name;
    result.nodes_visited = seek.pages_read;
    result.ok = true;
  } catch (const std::exception&) {
    refuse(result, reason, u"identity-cdx-unavailable");
  }
}

}  // namespace pelmora77::data
