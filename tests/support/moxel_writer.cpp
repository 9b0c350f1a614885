// Writes Moxel fixture files from their specs, field by field in file order.
#include "tests/support/moxel_writer.h"

#include <algorithm>
#include <stdexcept>

#include "core/text/cp1251.h"

namespace pelmora77::test {
namespace {

void put_u8(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

void put_u16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put_bytes(std::vector<uint8_t>& out, std::string_view bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void put_format(std::vector<uint8_t>& out, uint8_t version, const MoxelFormatSpec& f,
                uint32_t extra_mask = 0) {
  put_u32(out, f.mask | extra_mask);
  put_u16(out, f.row_height);
  put_u16(out, f.column_width);
  put_u16(out, f.font_number);
  put_u16(out, static_cast<uint16_t>(f.font_size));
  for (const uint8_t byte :
       {f.weight, f.italic, f.underline, f.alignment_byte, f.vertical_code, f.pattern,
        f.left_border, f.top_border, f.right_border, f.bottom_border, f.pattern_colour,
        f.border_colour, f.text_colour, f.background_colour, f.control, f.content_kind, f.editing,
        uint8_t{0}}) {
    put_u8(out, byte);
  }
  if (version != 6) put_u16(out, static_cast<uint16_t>(f.orientation));
}

void put_cell(std::vector<uint8_t>& out, uint8_t version, const MoxelCellSpec& cell) {
  uint32_t payload = 0;
  if (cell.text) payload |= 0x80000000u;
  if (cell.details) payload |= 0x40000000u;
  if (cell.extension) payload |= 0x200000u;
  put_format(out, version, cell.format, payload);
  if (cell.text) append_moxel_text(out, *cell.text);
  if (cell.details) append_moxel_text(out, *cell.details);
  if (cell.extension) {
    append_moxel_count(out, static_cast<uint32_t>(cell.extension->size()));
    out.insert(out.end(), cell.extension->begin(), cell.extension->end());
  }
}

void put_index_list(std::vector<uint8_t>& out, const std::vector<uint32_t>& indices) {
  append_moxel_count(out, static_cast<uint32_t>(indices.size()));
  for (const uint32_t index : indices) put_u32(out, index);
  append_moxel_count(out, static_cast<uint32_t>(indices.size()));
}

void put_sections(std::vector<uint8_t>& out, const std::vector<MoxelSectionSpec>& sections) {
  append_moxel_count(out, static_cast<uint32_t>(sections.size()));
  for (const auto& section : sections) {
    put_u32(out, section.first);
    put_u32(out, section.last);
    put_u32(out, section.stored_word);
    append_moxel_text(out, section.name);
  }
}

void put_u32_list(std::vector<uint8_t>& out, const std::vector<uint32_t>& values) {
  append_moxel_count(out, static_cast<uint32_t>(values.size()));
  for (const uint32_t value : values) put_u32(out, value);
}

void put_object(std::vector<uint8_t>& out, uint8_t version, const MoxelObjectSpec& object) {
  put_cell(out, version, object.part);
  put_u32(out, object.kind);
  for (const uint32_t value : object.geometry) put_u32(out, value);
  if (object.kind == 5) {
    put_u32(out, object.kind5_value);
    put_u32(out, static_cast<uint32_t>(object.kind5_data.size()));
    out.insert(out.end(), object.kind5_data.begin(), object.kind5_data.end());
  }
  if (object.kind == 4) {
    put_u16(out, static_cast<uint16_t>(object.class_tag));
    if (object.class_tag == -1) {
      put_u16(out, static_cast<uint16_t>(object.schema));
      put_u16(out, static_cast<uint16_t>(object.class_name.size()));
      put_bytes(out, object.class_name);
    }
    for (const uint32_t value : object.ole_values) put_u32(out, value);
    put_u16(out, object.ole_value4);
    put_u32(out, object.ole_value5);
    put_u32(out, static_cast<uint32_t>(object.object_data.size()));
    out.insert(out.end(), object.object_data.begin(), object.object_data.end());
  }
}

}  // namespace

void append_moxel_count(std::vector<uint8_t>& out, uint32_t count) {
  if (count < 0xFFFF) {
    put_u16(out, static_cast<uint16_t>(count));
    return;
  }
  put_u16(out, 0xFFFF);
  put_u32(out, count);
}

void append_moxel_text(std::vector<uint8_t>& out, std::string_view bytes) {
  if (bytes.size() < 255) {
    put_u8(out, static_cast<uint8_t>(bytes.size()));
  } else if (bytes.size() < 0xFFFF) {
    put_u8(out, 255);
    put_u16(out, static_cast<uint16_t>(bytes.size()));
  } else {
    put_u8(out, 255);
    put_u16(out, 0xFFFF);
    put_u32(out, static_cast<uint32_t>(bytes.size()));
  }
  put_bytes(out, bytes);
}

std::string cp1251(std::u16string_view text) {
  auto bytes = text::encode_cp1251_strict(text);
  if (!bytes) throw std::invalid_argument("fixture text outside Windows-1251");
  return *bytes;
}

std::vector<uint8_t> write_moxel(const MoxelFileSpec& spec) {
  std::vector<uint8_t> out;
  put_bytes(out, spec.sign);
  out.insert(out.end(), std::begin(spec.header_bytes), std::end(spec.header_bytes));
  put_u8(out, spec.version);
  put_u8(out, spec.header_flag);
  put_u32(out, spec.column_count);
  put_u32(out, spec.row_count);
  put_u32(out, spec.third_count);
  put_format(out, spec.version, spec.table_format);

  append_moxel_count(out, static_cast<uint32_t>(spec.fonts.size()));
  for (const auto& font : spec.fonts) put_u32(out, font.number);
  append_moxel_count(out, static_cast<uint32_t>(spec.fonts.size()));
  for (const auto& font : spec.fonts) {
    std::string description(60, '\0');
    std::copy_n(font.face.begin(), std::min<size_t>(font.face.size(), 32),
                description.begin() + 28);
    put_bytes(out, description);
  }

  append_moxel_count(out, static_cast<uint32_t>(spec.strings.size()));
  for (size_t i = 0; i < spec.strings.size(); ++i) put_u32(out, static_cast<uint32_t>(i + 1));
  append_moxel_count(out, static_cast<uint32_t>(spec.strings.size()));
  for (const auto& text : spec.strings) append_moxel_text(out, text);

  put_cell(out, spec.version, spec.page_header);
  put_cell(out, spec.version, spec.page_footer);

  std::vector<uint32_t> columns;
  for (const auto& column : spec.columns) columns.push_back(column.column);
  put_index_list(out, columns);
  for (const auto& column : spec.columns) put_format(out, spec.version, column.format);

  std::vector<uint32_t> rows;
  for (const auto& row : spec.rows) rows.push_back(row.row);
  put_index_list(out, rows);
  for (const auto& row : spec.rows) {
    put_format(out, spec.version, row.format);
    std::vector<uint32_t> cell_columns;
    for (const auto& cell : row.cells) cell_columns.push_back(cell.column);
    put_index_list(out, cell_columns);
    for (const auto& cell : row.cells) put_cell(out, spec.version, cell);
  }

  append_moxel_count(out, static_cast<uint32_t>(spec.objects.size()));
  for (const auto& object : spec.objects) put_object(out, spec.version, object);

  append_moxel_count(out, static_cast<uint32_t>(spec.merges.size()));
  for (const auto& merge : spec.merges) {
    put_u32(out, merge.left);
    put_u32(out, merge.top);
    put_u32(out, merge.right);
    put_u32(out, merge.bottom);
  }

  put_sections(out, spec.column_sections);
  put_sections(out, spec.row_sections);
  put_u32_list(out, spec.column_breaks);
  put_u32_list(out, spec.row_breaks);
  put_u32(out, static_cast<uint32_t>(spec.areas.size()));
  for (const auto& area : spec.areas) {
    append_moxel_text(out, area.name);
    put_u32(out, area.value1);
    put_u32(out, area.value2);
    put_u32(out, area.kind);
    put_u32(out, area.left);
    put_u32(out, area.top);
    put_u32(out, area.right);
    put_u32(out, area.bottom);
  }
  out.insert(out.end(), spec.tail.begin(), spec.tail.end());
  return out;
}

std::vector<uint8_t> moxel_outline_extension(const std::vector<MoxelGroupSpec>& groups) {
  std::vector<uint8_t> out;
  put_bytes(out, "PMMXLGRP");
  put_u32(out, 1);
  put_u32(out, static_cast<uint32_t>(4 + 12 * groups.size()));
  put_u32(out, static_cast<uint32_t>(groups.size()));
  for (const auto& group : groups) {
    put_u8(out, group.axis);
    put_u8(out, group.flags);
    put_u16(out, group.reserved);
    put_u32(out, group.first);
    put_u32(out, group.last);
  }
  return out;
}

std::vector<uint8_t> moxel_layout_stream(uint8_t kind, std::string_view rest) {
  std::vector<uint8_t> out;
  put_bytes(out, "PMTLOAD");
  put_u8(out, kind);
  put_bytes(out, rest);
  return out;
}

}  // namespace pelmora77::test
