// Rebuilding a CDX file from its table: the keys come from the table's raw records (delete flag
// first), the pages from the CDX writer, and the file reaches its place by one replacing move.
#include "storage/images/index/cdx_table_rebuild.h"

#include <span>
#include <stdexcept>

#include "platform/os_file.h"
#include "storage/cdx/cdx_writer.h"
#include "storage/dbf/dbf_table.h"
#include "storage/images/cdx_key_layout.h"
#include "storage/transaction/file_rewrite.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {
namespace {

database::CdxTagEntries tag_entries_of(const database::DbfFileImage& table,
                                       const database::CdxTagMetadata& tag) {
  const CdxKeyLayout layout = compile_cdx_key_layout(table.table, tag.key_expression);
  database::CdxTagEntries produced{tag.name, {}};
  produced.entries.reserve(table.usable_records);
  const size_t width = table.table.record_length;
  for (uint32_t index = 0; index < table.usable_records; ++index) {
    const std::span<const uint8_t> record(
        table.bytes.data() + database::dbf_record_offset(table, index), width);
    if (!cdx_filter_admits(tag.filter_expression, record[0])) continue;
    database::CdxLeafEntry entry;
    build_cdx_key_bytes(layout, record, entry.key);
    if (entry.key.size() != tag.key_length) {
      throw std::runtime_error("CDX key width mismatch: " + tag.name);
    }
    entry.record = index + 1;
    produced.entries.push_back(std::move(entry));
  }
  return produced;
}

}  // namespace

void rebuild_cdx_from_table(const std::filesystem::path& cdx_path,
                            const std::filesystem::path& tag_template,
                            const std::filesystem::path& dbf_path) {
  const database::DbfFileImage table = database::read_dbf_file_image(dbf_path);
  const std::filesystem::path temporary = database::rewrite_temporary_path(cdx_path);
  try {
    database::write_cdx(tag_template, temporary, [&](const database::CdxTagMetadata& tag) {
      return tag_entries_of(table, tag);
    });
    if (!platform::move_file(database::from_fs_path(temporary), database::from_fs_path(cdx_path),
                             {.replace = true, .write_through = true})) {
      throw std::runtime_error("cannot replace CDX file");
    }
  } catch (...) {
    platform::delete_file(database::from_fs_path(temporary));
    throw;
  }
}

}  // namespace pelmora77::data
