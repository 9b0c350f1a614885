// Test fixture writer: Moxel binary table documents laid out field by field as the reader expects
// them (header, table format, fonts, string table, page header and footer, column formats, rows
// with their cells, objects, merges, sections, page breaks, named areas), plus the outline-group
// extension and layout streams. Every field is settable, texts are given as their stored bytes, so
// a test can build both valid files and files with exactly one defect. The writer knows nothing of
// the reader: the two check each other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::test {

// A stored format record, by field. The version decides whether it is written as 30 or 32 bytes.
struct MoxelFormatSpec {
  uint32_t mask = 0;
  uint16_t row_height = 0;
  uint16_t column_width = 0;
  uint16_t font_number = 0;
  int16_t font_size = 0;
  uint8_t weight = 4;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t alignment_byte = 0;  // bits 1-2 horizontal alignment, bit 5 the second flag
  uint8_t vertical_code = 0;   // 8 bottom, 24 centre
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
  int16_t orientation = 0;  // version 7 only
};

// A format record with the payload its mask asks for (text, details, extension). The mask bits of
// the payload are set from the optional fields when the record is written.
struct MoxelCellSpec {
  uint32_t column = 0;
  MoxelFormatSpec format{};
  std::optional<std::string> text{};     // stored bytes
  std::optional<std::string> details{};  // stored bytes
  std::optional<std::vector<uint8_t>> extension{};
};

struct MoxelRowSpec {
  uint32_t row = 0;
  MoxelFormatSpec format{};
  std::vector<MoxelCellSpec> cells{};  // their columns form the row's column list
};

struct MoxelColumnSpec {
  uint32_t column = 0;
  MoxelFormatSpec format{};
};

struct MoxelFontSpec {
  uint32_t number = 0;
  std::string face{};  // stored bytes, at most 32
};

struct MoxelObjectSpec {
  MoxelCellSpec part{};  // its column is ignored
  uint32_t kind = 1;
  // left column, top row, left offset, top offset, right column, bottom row, right offset,
  // bottom offset, tenth value
  uint32_t geometry[9] = {};
  uint32_t kind5_value = 0;
  std::vector<uint8_t> kind5_data{};
  int16_t class_tag = -1;
  int16_t schema = 0;
  std::string class_name{};
  uint32_t ole_values[3] = {};
  uint16_t ole_value4 = 0;
  uint32_t ole_value5 = 0;
  std::vector<uint8_t> object_data{};
};

struct MoxelSectionSpec {
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t stored_word = 0;
  std::string name{};
};

struct MoxelAreaSpec {
  std::string name{};
  uint32_t value1 = 0;
  uint32_t value2 = 0;
  uint32_t kind = 0;
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
};

struct MoxelMergeSpec {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
};

// One group of the outline extension, raw: axis byte, flags byte, reserved 16 bits.
struct MoxelGroupSpec {
  uint8_t axis = 0;
  uint8_t flags = 0;
  uint16_t reserved = 0;
  uint32_t first = 0;
  uint32_t last = 0;
};

struct MoxelFileSpec {
  std::string sign = "MOXCEL";
  uint8_t header_bytes[5] = {};
  uint8_t version = 7;
  uint8_t header_flag = 0;
  uint32_t column_count = 0;
  uint32_t row_count = 0;
  uint32_t third_count = 0;
  MoxelFormatSpec table_format{};
  std::vector<MoxelFontSpec> fonts{};
  std::vector<std::string> strings{};
  MoxelCellSpec page_header{};
  MoxelCellSpec page_footer{};
  std::vector<MoxelColumnSpec> columns{};
  std::vector<MoxelRowSpec> rows{};
  std::vector<MoxelObjectSpec> objects{};
  std::vector<MoxelMergeSpec> merges{};
  std::vector<MoxelSectionSpec> column_sections{};
  std::vector<MoxelSectionSpec> row_sections{};
  std::vector<uint32_t> column_breaks{};
  std::vector<uint32_t> row_breaks{};
  std::vector<MoxelAreaSpec> areas{};
  std::vector<uint8_t> tail;  // written after the named areas (an outline extension, or junk)
};

std::vector<uint8_t> write_moxel(const MoxelFileSpec& spec);

// The outline-group extension block with a correct length and count.
std::vector<uint8_t> moxel_outline_extension(const std::vector<MoxelGroupSpec>& groups);

// "PMTLOAD", the kind byte, then the given bytes.
std::vector<uint8_t> moxel_layout_stream(uint8_t kind, std::string_view rest = {});

// The Windows-1251 bytes of a text (for readable test sources).
std::string cp1251(std::u16string_view text);

// A text stored with the given length prefix form: 1 byte, 255 + 16 bits, 255 + 0xFFFF + 32 bits.
void append_moxel_text(std::vector<uint8_t>& out, std::string_view bytes);
void append_moxel_count(std::vector<uint8_t>& out, uint32_t count);

}  // namespace pelmora77::test
