// Style checks and application, text orientation and the version upgrade.
#include "tabledoc/moxel_style.h"

#include "tabledoc/moxel_reader.h"

namespace pelmora77::moxel {

MoxelStatus validate_text(std::u16string_view text) {
  if (text.size() > kMaxTextBytes || text.find(u'\0') != std::u16string_view::npos) {
    return make_error("moxel-text-invalid");
  }
  std::string bytes;
  if (!encode_text_bytes(text, bytes)) return make_error("moxel-text-invalid");
  return make_ok();
}

MoxelStatus validate_style(const MoxelBinaryCell& patch) {
  const uint32_t mask = patch.mask;
  const auto bad_colour = [&](uint32_t bit, uint8_t colour) {
    return (mask & bit) != 0 && colour >= kPaletteSize;
  };
  const bool bad = ((mask & kMaskFontFace) != 0 && patch.font_name.empty()) ||
                   ((mask & kMaskHorizontalAlignment) != 0 && patch.horizontal_alignment > 3) ||
                   ((mask & kMaskVerticalAlignment) != 0 && patch.vertical_alignment > 2) ||
                   ((mask & kMaskControl) != 0 && patch.control > 5) ||
                   bad_colour(kMaskBorderColour, patch.border_colour) ||
                   bad_colour(kMaskTextColour, patch.text_colour) ||
                   bad_colour(kMaskBackgroundColour, patch.background_colour) ||
                   bad_colour(kMaskPatternColour, patch.pattern_colour) ||
                   ((mask & kMaskPattern) != 0 && patch.pattern > 25);
  if (bad) return make_error("moxel-style-invalid");
  if ((mask & kMaskFontFace) != 0) return validate_text(patch.font_name);
  return make_ok();
}

MoxelStatus apply_style(const MoxelDocumentView& view, uint32_t top, uint32_t left, uint32_t bottom,
                        uint32_t right, const MoxelBinaryCell& patch, uint32_t clear_mask,
                        uint32_t kind) {
  if (bottom < top || right < left || bottom >= kMaxCount || right >= kMaxCount ||
      bottom >= view.row_count || right >= view.column_count || (clear_mask & ~kStyleMask) != 0) {
    return make_error("moxel-style-range-invalid");
  }
  MoxelStatus status = validate_style(patch);
  if (!status.ok) return status;
  const auto touch = [&](MoxelBinaryCell& record) {
    record.mask &= ~clear_mask;
    merge_cell_format(record, patch);
  };
  const bool sets_style = (patch.mask & kStyleMask) != 0;
  if (kind == 3) {
    touch(view.table_format);
    return make_ok();
  }
  if (kind == 1 || kind == 2) {
    const bool rows = kind == 1;
    auto& formats = rows ? view.row_formats : view.column_formats;
    const uint32_t lo = rows ? top : left;
    const uint32_t hi = rows ? bottom : right;
    std::vector<bool> has_format(hi - lo + 1, false);
    for (auto& format : formats) {
      const uint32_t line = rows ? format.row : format.column;
      if (line < lo || line > hi) continue;
      touch(format);
      has_format[line - lo] = true;
    }
    if (!sets_style) return make_ok();
    for (uint32_t line = lo; line <= hi; ++line) {
      if (has_format[line - lo]) continue;
      MoxelBinaryCell format;
      (rows ? format.row : format.column) = line;
      touch(format);
      formats.push_back(std::move(format));
    }
    return make_ok();
  }
  const uint64_t positions = (uint64_t{bottom} - top + 1) * (uint64_t{right} - left + 1);
  // Checked before any cell is touched, so a refused patch leaves no half-styled range behind.
  if (sets_style && positions > kMaxCount) {
    return make_error("moxel-style-materialization-limit");
  }
  std::vector<bool> occupied;
  if (sets_style) occupied.assign(positions, false);
  const uint32_t width = right - left + 1;
  for (auto& cell : view.cells) {
    if (cell.row < top || cell.row > bottom || cell.column < left || cell.column > right) continue;
    touch(cell);
    if (sets_style) occupied[uint64_t{cell.row - top} * width + (cell.column - left)] = true;
  }
  if (!sets_style) return make_ok();
  for (uint32_t row = top; row <= bottom; ++row) {
    for (uint32_t column = left; column <= right; ++column) {
      if (occupied[uint64_t{row - top} * width + (column - left)]) continue;
      MoxelBinaryCell cell;
      cell.row = row;
      cell.column = column;
      touch(cell);
      view.cells.push_back(std::move(cell));
    }
  }
  return make_ok();
}

MoxelStatus set_text_orientation(MoxelBinaryCell& cell, int32_t degrees) {
  if (degrees < -360 || degrees > 360) return make_error("moxel-text-orientation-invalid");
  const auto value = static_cast<uint16_t>(static_cast<int16_t>(degrees));
  cell.stored_format[30] = static_cast<uint8_t>(value);
  cell.stored_format[31] = static_cast<uint8_t>(value >> 8);
  cell.mask |= kMaskOrientation;
  cell.has_stored_format = 1;
  return make_ok();
}

MoxelStatus convert_header_footer(std::vector<uint8_t>& bytes, uint8_t from_version,
                                  uint8_t to_version) {
  if (from_version == to_version || bytes.empty()) return make_ok();
  if (from_version != 6 || to_version != 7) {
    return make_error("moxel-version-transition-unsupported");
  }
  MoxelByteCursor cursor(bytes);
  std::vector<uint8_t> converted;
  converted.reserve(bytes.size() + 4);
  for (int record = 0; record < 2; ++record) {
    const size_t start = cursor.position();
    uint32_t mask = 0;
    if (!read_format_mask(cursor, 6, mask)) return make_error("moxel-header-footer-invalid");
    const size_t payload = cursor.position();
    if (!skip_cell_payload(cursor, mask)) return make_error("moxel-header-footer-invalid");
    converted.insert(converted.end(), bytes.begin() + static_cast<ptrdiff_t>(start),
                     bytes.begin() + static_cast<ptrdiff_t>(payload));
    converted.push_back(0);
    converted.push_back(0);
    converted.insert(converted.end(), bytes.begin() + static_cast<ptrdiff_t>(payload),
                     bytes.begin() + static_cast<ptrdiff_t>(cursor.position()));
  }
  if (cursor.remaining() != 0) return make_error("moxel-header-footer-trailing-data");
  bytes = std::move(converted);
  return make_ok();
}

MoxelStatus upgrade_document_version(MoxelBinaryDocument& document) {
  if (document.version == 7) return make_ok();
  if (document.version != 0 && document.version != 6) {
    return make_error("moxel-version-unsupported");
  }
  const uint8_t from = document.version == 0 ? 7 : 6;
  MoxelStatus status = convert_header_footer(document.header_footer_bytes, from, 7);
  if (status.ok) document.version = 7;
  return status;
}

}  // namespace pelmora77::moxel
