// The identity index lookup.
#include "data/dbf/reads/lists/identity_lookup.h"

#include <exception>
#include <filesystem>

#include "data/dbf/bindings/name_keys.h"
#include "storage/cdx/cdx_reader.h"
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
    if (!seek.records.empty()) {
      const uint32_t row = seek.records.front() - 1;
      database::TablePage page = database::read_table_page(dbf, projection, row, 1);
      // The page read skips deleted records: only the row itself counts.
      if (!page.record_numbers.empty() && page.record_numbers.front() == row) {
        result.rows = std::move(page.table);
        result.record_numbers = {row};
      } else {
        result.rows = std::move(page.table);
        result.rows.rows.clear();
      }
    } else {
      result.rows = database::read_table_page(dbf, projection, 0, 0).table;
      result.rows.rows.clear();
    }
    result.tag = chosen->name;
    result.nodes_visited = seek.pages_read;
    result.ok = true;
  } catch (const std::exception&) {
    refuse(result, reason, u"identity-cdx-unavailable");
  }
}

}  // namespace pelmora77::data
