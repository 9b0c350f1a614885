// Lazily filled field slots over the records of one storage image.
#include "storage/images/rows/record_snapshot_fields.h"

#include <stdexcept>

#include "storage/dbf/dbf_table.h"
#include "storage/images/cdx_key_layout.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

ColumnSlot dbf_field_info(const database::Table& layout, std::string_view name) {
  const int32_t index = find_dbf_field(layout, name);
  if (index < 0) return {};
  ColumnSlot slot;
  slot.index = static_cast<uint32_t>(index);
  slot.offset = 1;  // the delete flag
  for (int32_t i = 0; i < index; ++i) slot.offset += layout.fields[static_cast<size_t>(i)].length;
  const database::Field& field = layout.fields[static_cast<size_t>(index)];
  slot.width = field.length;
  slot.numeric = field.type == 'N' || field.type == 'F';
  slot.present = true;
  return slot;
}

RecordSnapshotFields::RecordSnapshotFields(own_document_storage::Image& image) : image_(image) {}

ColumnSlot RecordSnapshotFields::slot(size_t slot_index, std::string_view name) {
  if (slot_index >= slots_.size()) {
    slots_.resize(slot_index + 1);
    filled_.resize(slot_index + 1, false);
  }
  if (!filled_[slot_index]) {
    slots_[slot_index] = find_column_slot(image_, name);
    filled_[slot_index] = true;
  }
  return slots_[slot_index];
}

ColumnSlot RecordSnapshotFields::present_slot(size_t slot_index, std::string_view name) {
  const ColumnSlot found = slot(slot_index, name);
  if (!found.present) throw std::runtime_error("missing DBF field: " + std::string(name));
  return found;
}

std::string RecordSnapshotFields::snapshot_text(size_t slot_index, std::string_view name,
                                                std::span<const uint8_t> record) {
  if (record.size() != image_.record_width()) {
    throw std::runtime_error("DBF record snapshot shape is invalid");
  }
  const ColumnSlot place = present_slot(slot_index, name);
  return {reinterpret_cast<const char*>(record.data()) + place.offset, place.width};
}

std::string RecordSnapshotFields::image_row_text(uint32_t row, size_t slot_index,
                                                 std::string_view name) {
  const ColumnSlot place = present_slot(slot_index, name);
  const std::span<const uint8_t> bytes = image_.row_bytes(row);
  return {reinterpret_cast<const char*>(bytes.data()) + place.offset, place.width};
}

}  // namespace pelmora77::data
