// Small documents built in code for the editing tests.
#pragma once

#include <string>

#include "tabledoc/moxel_document.h"

namespace pelmora77::moxel::testing {

inline MoxelBinaryDocument grid(uint32_t rows, uint32_t columns) {
  MoxelBinaryDocument document;
  document.version = 7;
  document.row_count = rows;
  document.column_count = columns;
  return document;
}

inline MoxelBinaryCell text_cell(uint32_t row, uint32_t column, std::u16string text) {
  MoxelBinaryCell cell;
  cell.row = row;
  cell.column = column;
  cell.mask = kMaskText;
  cell.text = std::move(text);
  return cell;
}

inline MoxelBinaryObject object_at(uint32_t top, uint32_t top_offset, uint32_t bottom,
                                   uint32_t bottom_offset, uint32_t left = 0, uint32_t right = 0) {
  MoxelBinaryObject object;
  object.kind = 1;
  object.top_row = top;
  object.top_offset = top_offset;
  object.bottom_row = bottom;
  object.bottom_offset = bottom_offset;
  object.left_column = left;
  object.right_column = right;
  return object;
}

inline MoxelSection section(uint32_t axis, uint32_t first, uint32_t last, std::u16string name) {
  MoxelSection s;
  s.axis = axis;
  s.first = first;
  s.last = last;
  s.name = std::move(name);
  return s;
}

inline MoxelNamedArea area(uint32_t kind, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           std::u16string name) {
  MoxelNamedArea a;
  a.kind = kind;
  a.left = left;
  a.top = top;
  a.right = right;
  a.bottom = bottom;
  a.name = std::move(name);
  return a;
}

inline MoxelOutlineGroup outline(uint32_t axis, uint32_t first, uint32_t last,
                                 uint8_t collapsed = 0) {
  MoxelOutlineGroup g;
  g.axis = axis;
  g.first = first;
  g.last = last;
  g.collapsed = collapsed;
  return g;
}

inline MoxelFontEntry font(uint32_t number, uint8_t tag, std::u16string face) {
  MoxelFontEntry f;
  f.number = number;
  f.description[0] = tag;
  f.face_name = std::move(face);
  return f;
}

}  // namespace pelmora77::moxel::testing
