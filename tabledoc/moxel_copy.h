// Range copy: a self-contained fragment of a document, re-indexed so that the range's top-left
// corner is (0, 0), carrying the cells with their complete style, sizes, merges and objects, and on
// request sections, named areas, page breaks and outline groups that lie inside the range. Anything
// that crosses the range's edge refuses the copy; the source is never changed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tabledoc/moxel_document.h"
#include "tabledoc/moxel_view.h"

namespace pelmora77::moxel {

// Selection kinds: 0 rectangle, 1 whole rows, 2 whole columns, 3 the whole table.
inline constexpr uint32_t kSelectionRectangle = 0;
inline constexpr uint32_t kSelectionRows = 1;
inline constexpr uint32_t kSelectionColumns = 2;
inline constexpr uint32_t kSelectionTable = 3;

// Copy options.
inline constexpr uint32_t kCopySections = 0x1;
inline constexpr uint32_t kCopyNamedAreas = 0x2;
inline constexpr uint32_t kCopyPageBreaks = 0x4;
inline constexpr uint32_t kCopyOutlineGroups = 0x8;

struct MoxelFragment {
  MoxelStatus status;
  MoxelBinaryDocument document;
  uint32_t kind = 0;
  uint32_t options = 0;
  std::array<uint32_t, 4> source_range{};  // top, left, bottom, right
  std::vector<uint32_t> copied_objects;    // source index of each fragment object
};

MoxelFragment copy_range(const MoxelDocumentView& view,
                         const std::vector<MoxelBinaryObject>& objects, uint32_t top, uint32_t left,
                         uint32_t bottom, uint32_t right, uint32_t kind, uint32_t options);

// Every position of the view's rows x columns as a cell with its complete resolved style and the
// stored content, in row-major order, moved by (-top, -left). Used by copy and paste.
void materialize_cells(const MoxelDocumentView& view, uint32_t top, uint32_t left, uint32_t bottom,
                       uint32_t right, std::deque<MoxelBinaryCell>& out);

}  // namespace pelmora77::moxel
