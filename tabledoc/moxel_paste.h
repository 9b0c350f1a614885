// Fragment paste: the fragment's cells replace the target rectangle of a document, and its sizes,
// merges, objects, formats, sections, named areas, page breaks and outline groups are carried over,
// shifted to the destination. Fonts are merged by their stored description, so a fragment of one
// document pastes into another. Every check, the font limit and break overflow included, runs
// before the destination changes: a failed paste leaves it exactly as it was.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "tabledoc/moxel_copy.h"
#include "tabledoc/moxel_document.h"
#include "tabledoc/moxel_view.h"

namespace pelmora77::moxel {

struct MoxelPasteOutcome {
  MoxelStatus status;
  // Former indices of the destination objects that survive, in their new order; the fragment's
  // objects follow them.
  std::vector<uint32_t> kept_objects;
};

// The cells a pasted area covers in the target; both ends inclusive.
struct PastedRange {
  uint32_t first_row = 0;
  uint32_t first_column = 0;
  uint32_t last_row = 0;
  uint32_t last_column = 0;
};

// Whether a target outline group gives way to the pasted area's groups: outline_axes selects rows
// (1), columns (2) or both (3); a group is measured only along its own axis (0 rows, any other
// value columns) and goes when it lies wholly inside the pasted span of that axis. Any other
// outline_axes keeps every group.
bool outline_replaced_by_paste(const PastedRange& range, uint32_t outline_axes,
                               const MoxelOutlineGroup& group);

MoxelPasteOutcome paste_fragment(const MoxelDocumentView& view,
                                 std::vector<MoxelBinaryObject>& objects,
                                 const MoxelFragment& fragment, uint32_t row, uint32_t column,
                                 bool allow_beyond);

// Appends the source fonts the destination lacks (same font = same 60-byte description) and
// rewrites the font numbers of the given cells and objects; "moxel-font-limit" when a font would
// need number 65,535 or more, with the destination's font table unchanged.
MoxelStatus merge_font_table(const MoxelDocumentView& view,
                             const std::vector<MoxelFontEntry>& source_fonts,
                             std::deque<MoxelBinaryCell>& cells,
                             std::vector<MoxelBinaryObject>& objects);

}  // namespace pelmora77::moxel
