// Structural edits: inserting or removing a band of rows or columns, which renumbers every part
// indexed along that axis (cells, formats, sizes, merges, sections, outline groups, named areas,
// page breaks, the count; objects through remap_object_for_axis_edit), and merging or unmerging a
// rectangle. Every check runs before anything changes.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "tabledoc/moxel_document.h"
#include "tabledoc/moxel_view.h"

namespace pelmora77::moxel {

struct MoxelAxisEdit {
  bool rows = true;     // false: the column axis
  bool remove = false;  // false: insert
  uint32_t position = 0;
  uint32_t count = 0;
};

// The new index of one line; nothing when the line is removed.
std::optional<uint32_t> remap_index(uint32_t index, const MoxelAxisEdit& edit);
// The new span; nothing when it is removed.
std::optional<std::pair<uint32_t, uint32_t>> remap_span(uint32_t first, uint32_t last,
                                                        const MoxelAxisEdit& edit);
// An object corner (index, offset): a corner inside a removed band moves to its start.
std::pair<uint32_t, uint32_t> remap_point(uint32_t index, uint32_t offset,
                                          const MoxelAxisEdit& edit);

MoxelStatus edit_axis(const MoxelDocumentView& view, const MoxelAxisEdit& edit);
// False when the object lies entirely inside a removed band (the owner drops it).
bool remap_object_for_axis_edit(MoxelBinaryObject& object, const MoxelAxisEdit& edit);

MoxelStatus set_merge(const MoxelDocumentView& view, uint32_t top, uint32_t left, uint32_t bottom,
                      uint32_t right, bool merge);

}  // namespace pelmora77::moxel
