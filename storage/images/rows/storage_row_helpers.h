// Small operations over storage images shared by the provider's writers and readers: column
// slots that locate a field once per image, prepared texts written into character fields,
// snapshots of committed rows that a transaction checks before it commits, a read-only view of
// a row held outside any image, and the orderings and keys the writers use. None keeps state of
// its own beyond a per-thread cache of encoded texts; each works on what it is handed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/cdx/cdx_format.h"
#include "storage/dbf/dbf_field.h"

namespace pelmora77::data {

namespace own_document_storage {
struct Image;
}

// Where one field lies in the records of an image.
struct ColumnSlot {
  uint32_t index = 0;
  uint32_t offset = 0;
  uint32_t width = 0;
  bool numeric = false;  // type N or F
  bool present = false;  // false: the layout has no such field
};

// The fields every accounting entry table has.
struct EntryColumnSlots {
  ColumnSlot date;
  ColumnSlot time;
  ColumnSlot document_id;
  ColumnSlot number;
  ColumnSlot correspondence_number;
};

ColumnSlot find_column_slot(const own_document_storage::Image& image, std::string_view name);
// Throws "missing DBF field: <name>" for the first absent field.
EntryColumnSlots entry_column_slots(const own_document_storage::Image& image);
// Throws "prepared posting text field is not character" for a present field of another type.
ColumnSlot character_column_slot(const own_document_storage::Image& image, std::string_view name);

// Writes the text, cut to the field's width and encoded for it, into the record at the slot.
// Throws "prepared posting text storage is unresolved" for an absent slot and the field
// codec's failures.
void write_prepared_text(std::vector<uint8_t>& record, const database::Field& field,
                         const ColumnSlot& slot, std::u16string_view text);

// One committed row kept for a file transaction's original check.
struct RowSnapshot {
  const own_document_storage::Image* image = nullptr;
  uint64_t file_offset = 0;  // header length + row * record width
  uint32_t reserved = 0;
  std::vector<uint8_t> bytes;
};

// Appends the committed bytes of the row. Throws "DBF row outside aggregate" for a row that is
// not committed (an appended one included).
void capture_row_snapshot(std::vector<RowSnapshot>& snapshots, own_document_storage::Image& image,
                          uint32_t row);

// A read-only look at one row that no image holds.
struct RawRowView {
  const std::vector<database::Field>* fields = nullptr;
  const std::vector<uint32_t>* offsets = nullptr;
  const uint8_t* bytes = nullptr;
  size_t covered = 0;  // bytes of the row present at `bytes`

  // The decoded text of the field. Throws std::out_of_range for an index past the fields and
  // "relation field outside raw coverage" for a field the view does not cover.
  std::string field_text(size_t index) const;
};

// Index entries in key order (bytes, a proper prefix first), then by record number.
bool cdx_key_entry_less(const database::CdxLeafEntry& left, const database::CdxLeafEntry& right);

// Rows of a document's lines by their LINENO read as an unsigned number after trimming; the
// conversion's errors propagate.
bool line_row_less(own_document_storage::Image& image, uint32_t left, uint32_t right);

// Appends "<byte length>:<part>|", so that different part sequences never give equal keys.
void append_length_prefixed(std::string& key, std::string_view part);

// The decimal text of a trimmed base-36 text (either case); none for an empty text, "0", a
// character that is no base-36 digit or a value past 64 bits.
std::optional<std::string> decimal_of_base36_text(std::string_view text);

// False when every named field of the row holds exactly the given bytes.
bool row_differs_from_field_bytes(own_document_storage::Image& image, uint32_t row,
                                  const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace pelmora77::data
