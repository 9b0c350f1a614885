// Outline groups: the rules every list of row and column groups obeys (one axis's groups are
// nested or disjoint, never equal or crossing), their construction from output bands with levels,
// their depths, showing a level, and the lines a viewer hides. Nothing here changes its input
// except show_outline_level and, on success only, add_outline_groups.
#pragma once

#include <cstdint>
#include <vector>

#include "tabledoc/moxel_document.h"

namespace pelmora77::moxel {

// One output band of the composition engine: grouped bands head a group at their level, the
// others end every open group.
struct MoxelOutlineBand {
  uint32_t axis = 0;
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t level = 0;
  uint8_t grouped = 0;
};

struct MoxelOutlineResult {
  MoxelStatus status;
  std::vector<MoxelOutlineGroup> groups;
};

struct MoxelHiddenLines {
  std::vector<bool> rows;     // empty: nothing hidden
  std::vector<bool> columns;  // empty: nothing hidden
};

MoxelStatus validate_outline_groups(const std::vector<MoxelOutlineGroup>& groups,
                                    uint32_t row_count, uint32_t column_count);
// Indices of the groups by axis, first ascending, last descending (enclosing groups first).
std::vector<uint32_t> sort_outline_groups(const std::vector<MoxelOutlineGroup>& groups);
MoxelOutlineResult build_outline_groups(const std::vector<MoxelOutlineBand>& bands,
                                        uint32_t row_count, uint32_t column_count,
                                        const std::vector<MoxelOutlineGroup>& previous);
MoxelStatus add_outline_groups(std::vector<MoxelOutlineGroup>& target,
                               const std::vector<MoxelOutlineGroup>& added, uint32_t row_count,
                               uint32_t column_count);
// Nesting depth of each group (0 outermost), in the groups' own order.
std::vector<uint32_t> outline_depths(const std::vector<MoxelOutlineGroup>& groups);
// Collapses the axis's groups at depth >= level and expands the others.
MoxelStatus show_outline_level(std::vector<MoxelOutlineGroup>& groups, uint32_t axis,
                               uint32_t level);
MoxelHiddenLines hidden_lines(const std::vector<MoxelOutlineGroup>& groups, uint32_t row_count,
                              uint32_t column_count);

}  // namespace pelmora77::moxel
