// The in-memory records of a Moxel table document: a sparse grid of formatted cells with row and
// column formats, sizes, merges, sections, named areas, outline groups, embedded objects, a font
// table and page breaks, exactly as the binary reader fills them and the editing operations read
// them. Every record is a plain value type; only a cell's number attachment is shared between
// copies. Also the status records every Moxel operation returns, the 56-colour palette and the
// Windows-1251 and case-folding helpers that every Moxel operation uses for its texts.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmora77::moxel {

// Format mask bits.
inline constexpr uint32_t kMaskFontFace = 0x1;
inline constexpr uint32_t kMaskFontSize = 0x2;
inline constexpr uint32_t kMaskWeight = 0x4;
inline constexpr uint32_t kMaskItalic = 0x8;
inline constexpr uint32_t kMaskUnderline = 0x10;
inline constexpr uint32_t kMaskLeftBorder = 0x20;
inline constexpr uint32_t kMaskTopBorder = 0x40;
inline constexpr uint32_t kMaskRightBorder = 0x80;
inline constexpr uint32_t kMaskBottomBorder = 0x100;
inline constexpr uint32_t kMaskBorderColour = 0x200;
inline constexpr uint32_t kMaskRowHeight = 0x400;
inline constexpr uint32_t kMaskColumnWidth = 0x800;
inline constexpr uint32_t kMaskHorizontalAlignment = 0x1000;
inline constexpr uint32_t kMaskVerticalAlignment = 0x2000;
inline constexpr uint32_t kMaskTextColour = 0x4000;
inline constexpr uint32_t kMaskBackgroundColour = 0x8000;
inline constexpr uint32_t kMaskPattern = 0x10000;
inline constexpr uint32_t kMaskPatternColour = 0x20000;
inline constexpr uint32_t kMaskControl = 0x40000;
inline constexpr uint32_t kMaskEditing = 0x100000;
inline constexpr uint32_t kMaskExtension = 0x200000;
inline constexpr uint32_t kMaskOrientation = 0x400000;
inline constexpr uint32_t kMaskDetails = 0x40000000;
inline constexpr uint32_t kMaskText = 0x80000000;
// The properties a style may carry and a style merge copies; the other bits are structural.
inline constexpr uint32_t kStyleMask = 0x47F3FF;

// Ceilings of the format and of every edit.
inline constexpr uint32_t kMaxCount = 1000000;
inline constexpr uint64_t kMaxFileBytes = 64ull * 1024 * 1024;
inline constexpr uint32_t kMaxTextBytes = 16 * 1024 * 1024;
inline constexpr uint32_t kPaletteSize = 56;

enum class MoxelCellKind : uint8_t {
  text = 0,
  expression = 1,
  template_text = 2,
  fixed_template = 3
};

// A number value attached to a cell: its text and its number format text.
struct MoxelNumberAttachment {
  std::u16string number;
  std::u16string format;
};

// Decoded summary of a cell's raw extension block.
struct MoxelCellExtension {
  uint8_t valid = 0;
  uint32_t total_length = 0;
  uint8_t byte4 = 0;
  uint8_t byte5 = 0;
  uint8_t byte9 = 0;
  uint16_t value13 = 0;
  std::vector<uint8_t> payload;
};

// Decodes the summary of an extension block (invalid when shorter than its 20-byte header or
// than the payload its header announces).
MoxelCellExtension decode_cell_extension(const std::vector<uint8_t>& bytes);

// One record for a stored cell, a row, column or table format, a page header/footer part and the
// format part of an embedded object.
struct MoxelBinaryCell {
  uint32_t row = 0;
  uint32_t column = 0;
  uint32_t mask = 0;
  uint16_t font_number = 0;
  int16_t font_size = 0;
  uint8_t weight = 4;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t control = 0;
  uint8_t horizontal_alignment = 0;
  uint8_t vertical_alignment = 0;
  uint8_t alignment_flag = 0;
  uint8_t left_border = 0;
  uint8_t top_border = 0;
  uint8_t right_border = 0;
  uint8_t bottom_border = 0;
  uint8_t border_colour = 0;
  uint8_t pattern = 0;
  uint8_t pattern_colour = 0;
  uint8_t text_colour = 0;
  uint8_t background_colour = 0;
  uint8_t content_kind = 0;  // MoxelCellKind
  uint8_t editing = 0;
  uint8_t enabled = 1;  // never stored in a file
  std::u16string font_name;
  std::u16string text;
  std::u16string details;
  std::shared_ptr<const MoxelNumberAttachment> attachment;  // copies share it
  std::vector<uint8_t> extension_bytes;
  MoxelCellExtension extension;
  std::array<uint8_t, 32> stored_format{};  // a version-6 record is zero-padded
  uint8_t has_stored_format = 0;
  uint16_t row_height = 0;
  uint16_t column_width = 0;
  std::u16string resolved_font_name;
};

struct MoxelFontEntry {
  uint32_t number = 0;
  std::array<uint8_t, 60> description{};  // the last 32 bytes hold the face name
  std::u16string face_name;
};

struct MoxelSection {
  uint32_t axis = 0;  // 0 rows, 1 columns
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t stored_word = 0;
  std::u16string name;
};

struct MoxelOutlineGroup {
  uint32_t axis = 0;  // 0 rows, 1 columns
  uint32_t first = 0;
  uint32_t last = 0;
  uint8_t collapsed = 0;
  uint8_t second_flag = 0;
};

// Kind 0 the whole table, 1 rows top..bottom, 2 columns left..right, 3 the rectangle; unused
// coordinates are -1 once an edit has stored the area.
struct MoxelNamedArea {
  uint32_t kind = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  std::u16string name;
  uint32_t value1 = 0;
  uint32_t value2 = 0;
};

// Inclusive rectangle.
struct MoxelMerge {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
  friend bool operator==(const MoxelMerge&, const MoxelMerge&) = default;
};

// An embedded drawing object: its format part, then its two corners; an offset belongs to the
// column or row beside it.
struct MoxelBinaryObject {
  MoxelBinaryCell cell;
  uint32_t kind = 0;  // 1..5, 4 is an OLE object
  uint32_t left_column = 0;
  uint32_t top_row = 0;
  uint32_t left_offset = 0;
  uint32_t top_offset = 0;
  uint32_t right_column = 0;
  uint32_t bottom_row = 0;
  uint32_t right_offset = 0;
  uint32_t bottom_offset = 0;
  uint32_t tenth_value = 0;
  // kind 5
  uint32_t kind5_value = 0;
  std::vector<uint8_t> kind5_data;
  // kind 4
  int16_t class_tag = 0;
  int16_t schema = 0;
  std::vector<uint8_t> class_name;
  uint32_t ole_value1 = 0;
  uint32_t ole_value2 = 0;
  uint32_t ole_value3 = 0;
  uint16_t ole_value4 = 0;
  uint32_t ole_value5 = 0;
  std::vector<uint8_t> object_data;
};

struct MoxelBinaryDocument {
  uint8_t version = 0;  // 6 or 7 when read, 7 when built, 0 when new
  uint32_t row_count = 0;
  uint32_t column_count = 0;
  std::deque<MoxelBinaryCell> cells;
  MoxelBinaryCell table_format;
  std::vector<MoxelBinaryCell> column_formats;
  std::vector<MoxelBinaryCell> row_formats;
  std::vector<MoxelSection> sections;
  std::vector<MoxelOutlineGroup> outline_groups;
  std::vector<MoxelNamedArea> named_areas;
  std::vector<std::pair<uint32_t, uint32_t>> column_widths;
  std::vector<std::pair<uint32_t, uint32_t>> row_heights;
  std::vector<MoxelMerge> merges;
  std::vector<MoxelBinaryObject> objects;
  std::array<uint8_t, 5> header_bytes{};
  uint8_t header_flag = 0;
  std::vector<MoxelFontEntry> fonts;
  std::vector<uint8_t> string_table_bytes;
  std::vector<uint8_t> header_footer_bytes;
  std::vector<uint32_t> column_page_breaks;
  std::vector<uint32_t> row_page_breaks;
};

struct MoxelStatus {
  bool ok = true;
  std::string code = "ok";
};

struct MoxelReadResult {
  MoxelStatus status;
  MoxelBinaryDocument document;
};

MoxelStatus make_ok();
// An error status; an empty code becomes "moxel-failed".
MoxelStatus make_error(std::string code);

struct MoxelColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const MoxelColour&, const MoxelColour&) = default;
};
// The 56-colour palette.
const std::array<MoxelColour, kPaletteSize>& moxel_palette();
// The colour an index draws with: black for an index outside the palette.
MoxelColour palette_colour(uint32_t index);

// Strict Windows-1251 both ways (the byte 0x98 and characters outside the code page fail the
// whole text); the two are exact inverses on what they accept.
bool decode_text_bytes(std::string_view bytes, std::u16string& text);
bool encode_text_bytes(std::u16string_view text, std::string& bytes);

// Case folding for section, area and search names: Latin A-Z, Cyrillic А-Я, Ѐ-Џ and Ґ only.
std::u16string fold_name_case(std::u16string_view text);

}  // namespace pelmora77::moxel
