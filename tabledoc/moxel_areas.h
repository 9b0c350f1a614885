// Edits of a document's named areas (find by folded name, add, update, remove) and embedded
// objects (copy from another document, geometry, the binding text of an OLE object). Every
// operation either succeeds completely or leaves the document as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tabledoc/moxel_document.h"
#include "tabledoc/moxel_view.h"

namespace pelmora77::moxel {

// Corners of an object: (left column, top row) with the first offsets, (right column, bottom row)
// with the second.
struct MoxelObjectGeometry {
  uint32_t top_row = 0;
  uint32_t left_column = 0;
  uint32_t bottom_row = 0;
  uint32_t right_column = 0;
  uint32_t first_column_offset = 0;
  uint32_t first_row_offset = 0;
  uint32_t second_column_offset = 0;
  uint32_t second_row_offset = 0;
};

struct MoxelAreaLookup {
  MoxelStatus status;
  uint32_t index = 0;
  MoxelNamedArea area;
};

MoxelAreaLookup find_named_area(const MoxelDocumentView& view, std::u16string_view name);
MoxelStatus add_named_area(MoxelBinaryDocument& document, const MoxelNamedArea& area);
MoxelStatus update_named_area(MoxelBinaryDocument& document, uint32_t index,
                              const MoxelNamedArea& area);
MoxelStatus remove_named_area(MoxelBinaryDocument& document, uint32_t index);

MoxelStatus copy_object(MoxelBinaryDocument& destination, const MoxelBinaryDocument& source,
                        uint32_t source_index, const std::optional<MoxelObjectGeometry>& geometry);
MoxelStatus set_object_geometry(MoxelBinaryDocument& document, uint32_t index,
                                const MoxelObjectGeometry& geometry);
// Compare-and-set of an OLE object's binding (the text of its format part).
MoxelStatus set_object_binding(MoxelBinaryDocument& document, uint32_t index,
                               std::u16string_view text,
                               const std::optional<std::u16string>& expected);
MoxelStatus validate_object_geometry(const MoxelBinaryDocument& document,
                                     const MoxelObjectGeometry& geometry, uint32_t kind);

}  // namespace pelmora77::moxel
