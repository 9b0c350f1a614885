// The one core every Moxel editing operation reads and writes a document through: a view of
// references to the parts of a document (or of another owner that keeps the same parts), the
// lookup of one cell, the style merge under the style mask, the built-in default format, the
// resolved format of a position (table, then column, then row formats, then the cell's own), and
// two checks (a range and the rectangle of a named area).
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "tabledoc/moxel_document.h"

namespace pelmora77::moxel {

// Owns nothing; the referenced parts must outlive it.
struct MoxelDocumentView {
  uint32_t& row_count;
  uint32_t& column_count;
  std::deque<MoxelBinaryCell>& cells;
  MoxelBinaryCell& table_format;
  std::vector<MoxelBinaryCell>& row_formats;
  std::vector<MoxelBinaryCell>& column_formats;
  std::vector<std::pair<uint32_t, uint32_t>>& row_heights;
  std::vector<std::pair<uint32_t, uint32_t>>& column_widths;
  std::vector<MoxelMerge>& merges;
  std::vector<MoxelNamedArea>& named_areas;
  // One collection, or two: row sections (axis 0) first, then column sections.
  std::vector<std::vector<MoxelSection>*> section_collections;
  std::vector<uint32_t>& row_page_breaks;
  std::vector<uint32_t>& column_page_breaks;
  std::vector<MoxelFontEntry>& fonts;
  std::vector<MoxelOutlineGroup>* outline_groups;  // may be absent
};

struct MoxelCellLookup {
  MoxelStatus status;
  bool found = false;
  MoxelBinaryCell cell;
};

struct MoxelAreaRectangle {
  uint32_t top = 0;
  uint32_t left = 0;
  uint32_t bottom = 0;
  uint32_t right = 0;
  bool ok = false;
};

MoxelDocumentView make_document_view(MoxelBinaryDocument& document);

// A copy of the stored cell at the position; an absent cell gives found false and a default cell
// carrying the position. "moxel-cell-out-of-range" outside the counts.
MoxelCellLookup cell_at(const MoxelDocumentView& view, uint32_t row, uint32_t column);

// Copies the source's style (the bits of kStyleMask it sets, with their fields) into the target.
void merge_cell_format(MoxelBinaryCell& target, const MoxelBinaryCell& source);

// The built-in style: every style bit set, "Segoe UI" 9, white background.
MoxelBinaryCell default_cell_format();

// The format a position shows, with the stored cell's content.
MoxelCellLookup resolve_cell_format(const MoxelDocumentView& view, uint32_t row, uint32_t column);

// Signed degrees from the stored format, 0 unless the orientation bit is set.
int16_t text_orientation(const MoxelBinaryCell& cell);

bool is_valid_range(const MoxelDocumentView& view, uint32_t top, uint32_t left, uint32_t bottom,
                    uint32_t right, bool allow_beyond);

MoxelAreaRectangle area_rectangle(const MoxelNamedArea& area, uint32_t row_count,
                                  uint32_t column_count);

}  // namespace pelmora77::moxel
