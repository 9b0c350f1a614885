// The reader of Moxel binary table documents (".mxl" files and the stored tables of a
// configuration, signature "MOXCEL", versions 6 and 7). It is strict: every count and index is
// bounded, every read is checked against the bytes that remain before anything is sized from it,
// and a failure reports exactly one kebab-case code with a new, empty document, never a partly
// read one. The same entry accepts a layout stream ("PMTLOAD", moxel_layout_stream.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tabledoc/moxel_document.h"

namespace pelmora77::moxel {

// The buffer, taken over from the caller, and the read position. Every read first checks that
// enough bytes remain; all integers are little-endian.
class MoxelByteCursor {
 public:
  explicit MoxelByteCursor(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  size_t remaining() const { return bytes_.size() - position_; }
  size_t position() const { return position_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  bool read_u8(uint8_t& value);
  bool read_u16(uint16_t& value);
  bool read_u32(uint32_t& value);
  // count bytes appended to out.
  bool read_bytes(size_t count, std::vector<uint8_t>& out);
  bool skip(size_t count);

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

// A stored format record, decoded; raw holds the record's bytes (a version-6 record padded with
// two zero bytes).
struct MoxelStoredFormat {
  std::array<uint8_t, 32> raw{};
  uint32_t mask = 0;
  uint16_t row_height = 0;
  uint16_t column_width = 0;
  uint16_t font_number = 0;
  int16_t font_size = 0;
  uint8_t weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t horizontal_alignment = 0;
  uint8_t alignment_flag = 0;
  uint8_t vertical_alignment = 0;
  uint8_t pattern = 0;
  uint8_t left_border = 0;
  uint8_t top_border = 0;
  uint8_t right_border = 0;
  uint8_t bottom_border = 0;
  uint8_t pattern_colour = 0;
  uint8_t border_colour = 0;
  uint8_t text_colour = 0;
  uint8_t background_colour = 0;
  uint8_t control = 0;
  uint8_t content_kind = 0;
  uint8_t editing = 0;
};

// Copies the record's raw bytes and fields into a cell; row and column are not touched.
void apply_stored_format(const MoxelStoredFormat& record, MoxelBinaryCell& cell);

// The whole file in, the document or one error code out; the caller's vector is left empty.
MoxelReadResult read_binary(std::vector<uint8_t>&& bytes);

// Sub-readers: each returns false on any defect, with the cursor somewhere inside the defect.
// A Count: 16 bits, 0xFFFF meaning that a 32-bit count follows.
bool read_count(MoxelByteCursor& cursor, uint32_t& count);
// A Text: an 8-bit length (255: a 16-bit one follows, 0xFFFF there: a 32-bit one), at most
// 16 MiB, then strict Windows-1251 bytes.
bool read_text(MoxelByteCursor& cursor, std::u16string& text);
// 30 bytes for version 6, 32 for version 7; colour indices outside the palette are refused.
bool read_format_record(MoxelByteCursor& cursor, uint8_t version, MoxelStoredFormat& record);
bool read_format_mask(MoxelByteCursor& cursor, uint8_t version, uint32_t& mask);
bool skip_cell_payload(MoxelByteCursor& cursor, uint32_t mask);
// Ascending indices below 1,000,000 and below limit unless extendable (then limit grows to the
// last index + 1), followed by a repeated count.
bool read_index_list(MoxelByteCursor& cursor, uint32_t& limit, bool extendable,
                     std::vector<uint32_t>& indices);
// Fills document.fonts and the lookup of font numbers (and free positions) to face names.
bool read_fonts(MoxelByteCursor& cursor, MoxelBinaryDocument& document,
                std::map<uint32_t, std::u16string>& face_names);
bool read_objects(MoxelByteCursor& cursor, uint8_t version, MoxelBinaryDocument& document);
bool read_ole_object_data(MoxelByteCursor& cursor, MoxelBinaryObject& object);
bool read_sections(MoxelByteCursor& cursor, uint32_t axis, uint32_t axis_count,
                   MoxelBinaryDocument& document);
bool read_u32_list(MoxelByteCursor& cursor, std::vector<uint32_t>& values);
bool read_named_areas(MoxelByteCursor& cursor, MoxelBinaryDocument& document);

}  // namespace pelmora77::moxel
