// Search and replace in the texts of a range: the next or previous matching cell from a cursor
// that the caller stamps with its document state, and replacement of a pattern in every matching
// cell, applied only when every new text is valid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tabledoc/moxel_document.h"
#include "tabledoc/moxel_view.h"

namespace pelmora77::moxel {

// Targets: 0 the text of plain text cells without a number value, 1 the text of expression and
// template cells, 2 the details text of any cell.
struct MoxelSearchSpec {
  std::u16string pattern;
  uint32_t top = 0;
  uint32_t left = 0;
  uint32_t bottom = 0;
  uint32_t right = 0;
  uint32_t target = 0;
  bool ignore_case = false;
  bool whole_text = false;
  bool forward = true;
  bool rows_first = true;
};

struct MoxelSearchHit {
  MoxelStatus status;
  bool found = false;
  uint32_t row = 0;
  uint32_t column = 0;
  uint32_t stamp[2] = {};
  bool active = false;  // as a cursor: continue after this hit
};

struct MoxelReplaceOutcome {
  MoxelStatus status;
  uint32_t changed_cells = 0;
  uint32_t replacements = 0;
};

bool text_matches(std::u16string_view text, const MoxelSearchSpec& spec);
MoxelSearchHit find_cell(const MoxelDocumentView& view, const MoxelSearchSpec& spec,
                         const uint32_t (&stamp)[2], const MoxelSearchHit& cursor);
MoxelReplaceOutcome replace_text(const MoxelDocumentView& view, const MoxelSearchSpec& spec,
                                 std::u16string_view replacement);

}  // namespace pelmora77::moxel
