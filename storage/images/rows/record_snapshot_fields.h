// Field slots of the records of one table, filled lazily: a writer that reads the same fields
// of many records (snapshots kept for a transaction, or rows of the table's image) looks each
// field up once, then reads its text at the kept offset and width.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/images/rows/storage_row_helpers.h"

namespace pelmora77::database {
struct Table;
}

namespace pelmora77::data {

// The field's index, offset in a record (after the delete flag), width and numeric flag (type
// N or F); present false when the layout has no such field.
ColumnSlot dbf_field_info(const database::Table& layout, std::string_view name);

class RecordSnapshotFields {
 public:
  // The image's layout; the image must outlive this object.
  explicit RecordSnapshotFields(own_document_storage::Image& image);

  // The slot of the field, found on first use and kept under slot_index after that.
  ColumnSlot slot(size_t slot_index, std::string_view name);
  // The field's bytes in a record held outside the image. Throws "DBF record snapshot shape is
  // invalid" unless the record has exactly the layout's record length, and "missing DBF field:
  // <name>" for a field the layout lacks.
  std::string snapshot_text(size_t slot_index, std::string_view name,
                            std::span<const uint8_t> record);
  // The field's bytes in the row as the image reads it now; the image's read failures
  // propagate.
  std::string image_row_text(uint32_t row, size_t slot_index, std::string_view name);

 private:
  ColumnSlot present_slot(size_t slot_index, std::string_view name);

  own_document_storage::Image& image_;
  std::vector<ColumnSlot> slots_;
  std::vector<bool> filled_;
};

}  // namespace pelmora77::data
