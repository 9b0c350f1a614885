// The binary reader: the header, then the body parts in file order, each bounded by the bytes that
// remain before any container is sized, then the font references and the cell order. Every
// sub-reader reports only success or failure; read_binary gives each failure the code of the
// part it was reading.
#include "tabledoc/moxel_reader.h"

#include <algorithm>
#include <cstring>

#include "tabledoc/moxel_layout_stream.h"
#include "tabledoc/moxel_outline_extension.h"

namespace pelmora77::moxel {

bool MoxelByteCursor::read_u8(uint8_t& value) {
  if (remaining() < 1) return false;
  value = bytes_[position_++];
  return true;
}

bool MoxelByteCursor::read_u16(uint16_t& value) {
  if (remaining() < 2) return false;
  value = static_cast<uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
  position_ += 2;
  return true;
}

bool MoxelByteCursor::read_u32(uint32_t& value) {
  if (remaining() < 4) return false;
  value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes_[position_ + static_cast<size_t>(i)];
  position_ += 4;
  return true;
}

bool MoxelByteCursor::read_bytes(size_t count, std::vector<uint8_t>& out) {
  if (remaining() < count) return false;
  out.insert(out.end(), bytes_.begin() + static_cast<ptrdiff_t>(position_),
             bytes_.begin() + static_cast<ptrdiff_t>(position_ + count));
  position_ += count;
  return true;
}

bool MoxelByteCursor::skip(size_t count) {
  if (remaining() < count) return false;
  position_ += count;
  return true;
}

namespace {

constexpr uint32_t kMaxBlockBytes = static_cast<uint32_t>(kMaxFileBytes);

bool read_block_length(MoxelByteCursor& cursor, uint32_t& length) {
  return read_count(cursor, length) && length <= kMaxBlockBytes && length <= cursor.remaining();
}

bool read_extension(MoxelByteCursor& cursor, MoxelBinaryCell& cell) {
  uint32_t length = 0;
  if (!read_block_length(cursor, length)) return false;
  cell.extension_bytes.clear();
  if (!cursor.read_bytes(length, cell.extension_bytes)) return false;
  cell.extension = decode_cell_extension(cell.extension_bytes);
  return true;
}

// Text and details of a cell or object, as its mask asks.
bool read_cell_texts(MoxelByteCursor& cursor, MoxelBinaryCell& cell) {
  if ((cell.mask & kMaskText) != 0 && !read_text(cursor, cell.text)) return false;
  if ((cell.mask & kMaskDetails) != 0 && !read_text(cursor, cell.details)) return false;
  return true;
}

bool read_applied_format(MoxelByteCursor& cursor, uint8_t version, MoxelBinaryCell& cell) {
  MoxelStoredFormat record;
  if (!read_format_record(cursor, version, record)) return false;
  apply_stored_format(record, cell);
  return true;
}

bool sign_is(const std::vector<uint8_t>& bytes, const char* sign, size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), sign, length) == 0;
}

// One step of the read: its code when it fails.
struct ReadError {
  const char* code;
};

void require(bool ok, const char* code) {
  if (!ok) throw ReadError{code};
}

void read_column_formats(MoxelByteCursor& cursor, MoxelBinaryDocument& document) {
  uint32_t limit = document.column_count;
  std::vector<uint32_t> columns;
  require(read_index_list(cursor, limit, false, columns), "moxel-binary-columns-invalid");
  const MoxelBinaryCell& table = document.table_format;
  const uint32_t default_width =
      (table.mask & kMaskColumnWidth) != 0 ? table.column_width : uint32_t{0};
  if (default_width != 0) {
    document.column_widths.reserve(document.column_count);
    for (uint32_t c = 0; c < document.column_count; ++c) {
      document.column_widths.emplace_back(c, default_width);
    }
  }
  document.column_formats.reserve(columns.size());
  for (const uint32_t column : columns) {
    MoxelStoredFormat record;
    require(read_format_record(cursor, document.version, record), "moxel-binary-truncated");
    const uint32_t width = (record.mask & kMaskColumnWidth) != 0 && record.column_width != 0
                               ? record.column_width
                               : default_width;
    if (default_width != 0) {
      document.column_widths[column].second = width;
    } else {
      document.column_widths.emplace_back(column, width);
    }
    MoxelBinaryCell format;
    format.column = column;
    apply_stored_format(record, format);
    document.column_formats.push_back(std::move(format));
  }
}

void read_row_cells(MoxelByteCursor& cursor, MoxelBinaryDocument& document, uint32_t row) {
  uint32_t limit = document.column_count;
  std::vector<uint32_t> columns;
  require(read_index_list(cursor, limit, false, columns), "moxel-binary-row-columns-invalid");
  for (const uint32_t column : columns) {
    MoxelBinaryCell cell;
    cell.row = row;
    cell.column = column;
    require(read_applied_format(cursor, document.version, cell), "moxel-binary-truncated");
    require(read_cell_texts(cursor, cell), "moxel-binary-string-invalid");
    if ((cell.mask & kMaskExtension) != 0) {
      require(read_extension(cursor, cell), "moxel-binary-truncated");
    }
    document.cells.push_back(std::move(cell));
  }
}

void read_rows(MoxelByteCursor& cursor, MoxelBinaryDocument& document) {
  uint32_t limit = document.row_count;
  std::vector<uint32_t> rows;
  require(read_index_list(cursor, limit, true, rows), "moxel-binary-rows-invalid");
  document.row_count = std::max(document.row_count, limit);
  document.row_formats.reserve(rows.size());
  document.row_heights.reserve(rows.size());
  for (const uint32_t row : rows) {
    MoxelStoredFormat record;
    require(read_format_record(cursor, document.version, record), "moxel-binary-truncated");
    document.row_heights.emplace_back(row, record.row_height);
    MoxelBinaryCell format;
    format.row = row;
    apply_stored_format(record, format);
    document.row_formats.push_back(std::move(format));
    read_row_cells(cursor, document, row);
  }
}

bool read_merges(MoxelByteCursor& cursor, MoxelBinaryDocument& document) {
  uint32_t count = 0;
  if (!read_count(cursor, count) || count > kMaxCount ||
      uint64_t{count} * 16 > cursor.remaining()) {
    return false;
  }
  document.merges.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    MoxelMerge merge;
    cursor.read_u32(merge.left);
    cursor.read_u32(merge.top);
    cursor.read_u32(merge.right);
    cursor.read_u32(merge.bottom);
    if (merge.left > merge.right || merge.right >= document.column_count ||
        merge.top > merge.bottom || merge.bottom >= document.row_count) {
      return false;
    }
    document.merges.push_back(merge);
  }
  return true;
}

bool read_layout(MoxelByteCursor& cursor, MoxelBinaryDocument& document) {
  return read_sections(cursor, 1, document.column_count, document) &&
         read_sections(cursor, 0, document.row_count, document) &&
         read_u32_list(cursor, document.column_page_breaks) &&
         read_u32_list(cursor, document.row_page_breaks) && read_named_areas(cursor, document);
}

bool resolve_font(MoxelBinaryCell& cell, const std::map<uint32_t, std::u16string>& face_names) {
  if ((cell.mask & kMaskFontFace) == 0) return true;
  const auto found = face_names.find(cell.font_number);
  if (found == face_names.end()) return false;
  cell.font_name = found->second;
  cell.resolved_font_name = found->second;
  return true;
}

bool resolve_fonts(MoxelBinaryDocument& document,
                   const std::map<uint32_t, std::u16string>& face_names) {
  if (!resolve_font(document.table_format, face_names)) return false;
  for (auto& format : document.column_formats) {
    if (!resolve_font(format, face_names)) return false;
  }
  for (auto& format : document.row_formats) {
    if (!resolve_font(format, face_names)) return false;
  }
  for (auto& cell : document.cells) {
    if (!resolve_font(cell, face_names)) return false;
  }
  for (auto& object : document.objects) {
    if (!resolve_font(object.cell, face_names)) return false;
  }
  return true;
}

MoxelStatus read_moxel_body(MoxelByteCursor& cursor, MoxelBinaryDocument& document) {
  const auto& bytes = cursor.bytes();
  std::copy(bytes.begin() + 6, bytes.begin() + 11, document.header_bytes.begin());
  cursor.skip(11);
  uint32_t third_count = 0;
  cursor.read_u8(document.version);
  cursor.read_u8(document.header_flag);
  cursor.read_u32(document.column_count);
  cursor.read_u32(document.row_count);
  cursor.read_u32(third_count);
  if (document.version != 6 && document.version != 7) {
    return make_error("moxel-binary-version-unsupported");
  }
  if (document.column_count > kMaxCount || document.row_count > kMaxCount ||
      third_count > kMaxCount) {
    return make_error("moxel-binary-count-invalid");
  }
  try {
    require(read_applied_format(cursor, document.version, document.table_format),
            "moxel-binary-truncated");
    std::map<uint32_t, std::u16string> face_names;
    require(read_fonts(cursor, document, face_names), "moxel-binary-fonts-invalid");

    const size_t strings_start = cursor.position();
    uint32_t count = 0;
    require(read_count(cursor, count) && count <= kMaxCount &&
                uint64_t{count} * 4 <= cursor.remaining(),
            "moxel-binary-count-invalid");
    require(cursor.skip(size_t{count} * 4), "moxel-binary-truncated");
    uint32_t repeated = 0;
    require(read_count(cursor, repeated) && repeated == count, "moxel-binary-count-invalid");
    std::u16string ignored;
    for (uint32_t i = 0; i < count; ++i) {
      require(read_text(cursor, ignored), "moxel-binary-string-invalid");
    }
    document.string_table_bytes.assign(bytes.begin() + static_cast<ptrdiff_t>(strings_start),
                                       bytes.begin() + static_cast<ptrdiff_t>(cursor.position()));

    const size_t header_start = cursor.position();
    for (int part = 0; part < 2; ++part) {
      uint32_t mask = 0;
      require(read_format_mask(cursor, document.version, mask) && skip_cell_payload(cursor, mask),
              "moxel-binary-truncated");
    }
    document.header_footer_bytes.assign(bytes.begin() + static_cast<ptrdiff_t>(header_start),
                                        bytes.begin() + static_cast<ptrdiff_t>(cursor.position()));

    read_column_formats(cursor, document);
    read_rows(cursor, document);
    require(read_objects(cursor, document.version, document), "moxel-binary-object-unsupported");
    require(read_merges(cursor, document), "moxel-binary-unions-invalid");
    require(read_layout(cursor, document), "moxel-binary-layout-invalid");
    const MoxelStatus outline = read_outline_extension(cursor, document);
    if (!outline.ok) return outline;
    require(resolve_fonts(document, face_names), "moxel-binary-font-reference-invalid");
  } catch (const ReadError& error) {
    return make_error(error.code);
  }
  const auto by_position = [](const MoxelBinaryCell& a, const MoxelBinaryCell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  };
  // Rows and their columns are stored ascending, so the cells normally arrive sorted already.
  if (!std::is_sorted(document.cells.begin(), document.cells.end(), by_position)) {
    std::stable_sort(document.cells.begin(), document.cells.end(), by_position);
  }
  return make_ok();
}

}  // namespace

void apply_stored_format(const MoxelStoredFormat& record, MoxelBinaryCell& cell) {
  cell.stored_format = record.raw;
  cell.has_stored_format = 1;
  cell.mask = record.mask;
  cell.row_height = record.row_height;
  cell.column_width = record.column_width;
  cell.font_number = record.font_number;
  cell.font_size = record.font_size;
  cell.weight = record.weight;
  cell.italic = record.italic;
  cell.underline = record.underline;
  cell.horizontal_alignment = record.horizontal_alignment;
  cell.alignment_flag = record.alignment_flag;
  cell.vertical_alignment = record.vertical_alignment;
  cell.pattern = record.pattern;
  cell.left_border = record.left_border;
  cell.top_border = record.top_border;
  cell.right_border = record.right_border;
  cell.bottom_border = record.bottom_border;
  cell.pattern_colour = record.pattern_colour;
  cell.border_colour = record.border_colour;
  cell.text_colour = record.text_colour;
  cell.background_colour = record.background_colour;
  cell.control = record.control;
  cell.content_kind = record.content_kind;
  cell.editing = record.editing;
}

bool read_count(MoxelByteCursor& cursor, uint32_t& count) {
  uint16_t short_count = 0;
  if (!cursor.read_u16(short_count)) return false;
  if (short_count != 0xFFFF) {
    count = short_count;
    return true;
  }
  return cursor.read_u32(count);
}

bool read_text(MoxelByteCursor& cursor, std::u16string& text) {
  uint8_t short_length = 0;
  if (!cursor.read_u8(short_length)) return false;
  uint32_t length = short_length;
  if (short_length == 255) {
    uint16_t middle_length = 0;
    if (!cursor.read_u16(middle_length)) return false;
    length = middle_length;
    if (middle_length == 0xFFFF && !cursor.read_u32(length)) return false;
  }
  if (length > kMaxTextBytes || length > cursor.remaining()) return false;
  const auto* start = reinterpret_cast<const char*>(cursor.bytes().data() + cursor.position());
  if (!decode_text_bytes(std::string_view(start, length), text)) return false;
  return cursor.skip(length);
}

bool read_format_record(MoxelByteCursor& cursor, uint8_t version, MoxelStoredFormat& record) {
  const size_t size = version == 6 ? 30 : 32;
  if (cursor.remaining() < size) return false;
  record = MoxelStoredFormat{};
  const uint8_t* raw = cursor.bytes().data() + cursor.position();
  std::copy(raw, raw + size, record.raw.begin());
  cursor.skip(size);
  const auto u16 = [raw](size_t at) { return static_cast<uint16_t>(raw[at] | (raw[at + 1] << 8)); };
  record.mask = static_cast<uint32_t>(raw[0]) | (static_cast<uint32_t>(raw[1]) << 8) |
                (static_cast<uint32_t>(raw[2]) << 16) | (static_cast<uint32_t>(raw[3]) << 24);
  record.row_height = u16(4);
  record.column_width = u16(6);
  record.font_number = u16(8);
  const auto stored_size = static_cast<int16_t>(u16(10));
  // A negative size is stored in quarter units.
  record.font_size =
      stored_size < 0 ? static_cast<int16_t>(-(int32_t{stored_size} / 4)) : stored_size;
  record.weight = raw[12];
  record.italic = raw[13];
  record.underline = raw[14];
  record.horizontal_alignment = static_cast<uint8_t>((raw[15] >> 1) & 0x3);
  record.alignment_flag = static_cast<uint8_t>((raw[15] >> 5) & 0x1);
  record.vertical_alignment = raw[16] == 8 ? 2 : raw[16] == 24 ? 1 : 0;
  record.pattern = raw[17];
  record.left_border = raw[18];
  record.top_border = raw[19];
  record.right_border = raw[20];
  record.bottom_border = raw[21];
  record.pattern_colour = raw[22];
  record.border_colour = raw[23];
  record.text_colour = raw[24];
  record.background_colour = raw[25];
  record.control = raw[26];
  record.content_kind = raw[27];
  record.editing = raw[28];
  const auto outside = [&](uint32_t bit, uint8_t colour) {
    return (record.mask & bit) != 0 && colour >= kPaletteSize;
  };
  return !(outside(kMaskBorderColour, record.border_colour) ||
           outside(kMaskPatternColour, record.pattern_colour) ||
           outside(kMaskTextColour, record.text_colour) ||
           outside(kMaskBackgroundColour, record.background_colour));
}

bool read_format_mask(MoxelByteCursor& cursor, uint8_t version, uint32_t& mask) {
  MoxelStoredFormat record;
  if (!read_format_record(cursor, version, record)) return false;
  mask = record.mask;
  return true;
}

bool skip_cell_payload(MoxelByteCursor& cursor, uint32_t mask) {
  std::u16string text;
  if ((mask & kMaskText) != 0 && !read_text(cursor, text)) return false;
  if ((mask & kMaskDetails) != 0 && !read_text(cursor, text)) return false;
  if ((mask & kMaskExtension) == 0) return true;
  uint32_t length = 0;
  return read_count(cursor, length) && cursor.skip(length);
}

bool read_index_list(MoxelByteCursor& cursor, uint32_t& limit, bool extendable,
                     std::vector<uint32_t>& indices) {
  uint32_t count = 0;
  if (!read_count(cursor, count) || count > kMaxCount || uint64_t{count} * 4 > cursor.remaining()) {
    return false;
  }
  indices.clear();
  indices.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t index = 0;
    cursor.read_u32(index);
    if (index >= kMaxCount || (!extendable && index >= limit)) return false;
    if (!indices.empty() && index <= indices.back()) return false;
    indices.push_back(index);
  }
  uint32_t repeated = 0;
  if (!read_count(cursor, repeated) || repeated != count) return false;
  if (extendable && count > 0) limit = std::max(limit, indices.back() + 1);
  return true;
}

bool read_fonts(MoxelByteCursor& cursor, MoxelBinaryDocument& document,
                std::map<uint32_t, std::u16string>& face_names) {
  uint32_t count = 0;
  if (!read_count(cursor, count) || count >= 65536 || uint64_t{count} * 4 > cursor.remaining()) {
    return false;
  }
  std::vector<uint32_t> numbers(count);
  for (auto& number : numbers) {
    cursor.read_u32(number);
    if (number >= 65536) return false;
  }
  uint32_t repeated = 0;
  if (!read_count(cursor, repeated) || repeated != count ||
      uint64_t{count} * 60 > cursor.remaining()) {
    return false;
  }
  document.fonts.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    MoxelFontEntry font;
    font.number = numbers[i];
    const uint8_t* raw = cursor.bytes().data() + cursor.position();
    std::copy(raw, raw + 60, font.description.begin());
    cursor.skip(60);
    const uint8_t* name = font.description.data() + 28;
    const size_t length = std::find(name, name + 32, uint8_t{0}) - name;
    if (!decode_text_bytes(std::string_view(reinterpret_cast<const char*>(name), length),
                           font.face_name)) {
      return false;
    }
    if (!face_names.emplace(font.number, font.face_name).second) return false;
    face_names.emplace(i, font.face_name);
    document.fonts.push_back(std::move(font));
  }
  return true;
}

bool read_ole_object_data(MoxelByteCursor& cursor, MoxelBinaryObject& object) {
  uint16_t tag = 0;
  if (!cursor.read_u16(tag)) return false;
  object.class_tag = static_cast<int16_t>(tag);
  if (object.class_tag == -1) {
    uint16_t schema = 0;
    uint16_t name_length = 0;
    if (!cursor.read_u16(schema) || !cursor.read_u16(name_length)) return false;
    object.schema = static_cast<int16_t>(schema);
    if (!cursor.read_bytes(name_length, object.class_name)) return false;
  }
  uint32_t length = 0;
  if (!cursor.read_u32(object.ole_value1) || !cursor.read_u32(object.ole_value2) ||
      !cursor.read_u32(object.ole_value3) || !cursor.read_u16(object.ole_value4) ||
      !cursor.read_u32(object.ole_value5) || !cursor.read_u32(length) || length > kMaxBlockBytes) {
    return false;
  }
  return cursor.read_bytes(length, object.object_data);
}

bool read_objects(MoxelByteCursor& cursor, uint8_t version, MoxelBinaryDocument& document) {
  uint32_t count = 0;
  const uint64_t smallest = version == 6 ? 70 : 72;
  if (!read_count(cursor, count) || count > kMaxCount || count * smallest > cursor.remaining()) {
    return false;
  }
  document.objects.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    MoxelBinaryObject object;
    if (!read_applied_format(cursor, version, object.cell) ||
        !read_cell_texts(cursor, object.cell)) {
      return false;
    }
    if ((object.cell.mask & kMaskExtension) != 0 && !read_extension(cursor, object.cell)) {
      return false;
    }
    uint32_t* const geometry[] = {&object.kind,        &object.left_column,  &object.top_row,
                                  &object.left_offset, &object.top_offset,   &object.right_column,
                                  &object.bottom_row,  &object.right_offset, &object.bottom_offset,
                                  &object.tenth_value};
    for (uint32_t* value : geometry) {
      if (!cursor.read_u32(*value)) return false;
    }
    if (object.kind < 1 || object.kind > 5) return false;
    if (object.kind == 5) {
      uint32_t length = 0;
      if (!cursor.read_u32(object.kind5_value) || !cursor.read_u32(length) ||
          length > kMaxBlockBytes || !cursor.read_bytes(length, object.kind5_data)) {
        return false;
      }
    }
    if (object.kind == 4 && !read_ole_object_data(cursor, object)) return false;
    document.objects.push_back(std::move(object));
  }
  return true;
}

bool read_sections(MoxelByteCursor& cursor, uint32_t axis, uint32_t axis_count,
                   MoxelBinaryDocument& document) {
  uint32_t count = 0;
  if (!read_count(cursor, count) || count > kMaxCount) return false;
  // Each section takes at least 13 bytes, so a count the bytes cannot hold fails in the loop
  // without having sized anything from it.
  for (uint32_t i = 0; i < count; ++i) {
    MoxelSection section;
    section.axis = axis;
    if (!cursor.read_u32(section.first) || !cursor.read_u32(section.last) ||
        !cursor.read_u32(section.stored_word) || !read_text(cursor, section.name)) {
      return false;
    }
    if (section.first > section.last || section.last >= axis_count) return false;
    document.sections.push_back(std::move(section));
  }
  return true;
}

bool read_u32_list(MoxelByteCursor& cursor, std::vector<uint32_t>& values) {
  uint32_t count = 0;
  if (!read_count(cursor, count) || count > kMaxCount || uint64_t{count} * 4 > cursor.remaining()) {
    return false;
  }
  values.assign(count, 0);
  for (auto& value : values) cursor.read_u32(value);
  return true;
}

bool read_named_areas(MoxelByteCursor& cursor, MoxelBinaryDocument& document) {
  uint32_t count = 0;
  if (!cursor.read_u32(count) || count > kMaxCount) return false;
  for (uint32_t i = 0; i < count; ++i) {
    MoxelNamedArea area;
    uint32_t coordinates[4] = {};
    if (!read_text(cursor, area.name) || !cursor.read_u32(area.value1) ||
        !cursor.read_u32(area.value2) || !cursor.read_u32(area.kind) || area.kind > 3) {
      return false;
    }
    for (auto& coordinate : coordinates) {
      if (!cursor.read_u32(coordinate)) return false;
    }
    area.left = static_cast<int32_t>(coordinates[0]);
    area.top = static_cast<int32_t>(coordinates[1]);
    area.right = static_cast<int32_t>(coordinates[2]);
    area.bottom = static_cast<int32_t>(coordinates[3]);
    document.named_areas.push_back(std::move(area));
  }
  return true;
}

MoxelReadResult read_binary(std::vector<uint8_t>&& bytes) {
  MoxelByteCursor cursor(std::move(bytes));
  bytes.clear();
  const auto& data = cursor.bytes();
  if (data.size() > kMaxFileBytes) return {make_error("moxel-binary-file-too-large"), {}};
  if (sign_is(data, "PMTLOAD", 7)) return read_layout_stream(data);
  if (data.size() < 25) return {make_error("moxel-binary-truncated"), {}};
  if (!sign_is(data, "MOXCEL", 6)) return {make_error("moxel-binary-sign-invalid"), {}};
  MoxelReadResult result;
  result.status = read_moxel_body(cursor, result.document);
  if (!result.status.ok) result.document = MoxelBinaryDocument{};
  return result;
}

}  // namespace pelmora77::moxel
