// Named areas and embedded objects. Adds and copies work on a copy of the document that replaces
// it only on success.
#include "tabledoc/moxel_areas.h"

#include <algorithm>

#include "tabledoc/moxel_paste.h"
#include "tabledoc/moxel_style.h"

namespace pelmora77::moxel {
namespace {

void apply_geometry(MoxelBinaryObject& object, const MoxelObjectGeometry& g) {
  object.top_row = g.top_row;
  object.left_column = g.left_column;
  object.bottom_row = g.bottom_row;
  object.right_column = g.right_column;
  object.left_offset = g.first_column_offset;
  object.top_offset = g.first_row_offset;
  object.right_offset = g.second_column_offset;
  object.bottom_offset = g.second_row_offset;
}

}  // namespace

MoxelAreaLookup find_named_area(const MoxelDocumentView& view, std::u16string_view name) {
  MoxelAreaLookup lookup;
  const std::u16string folded = fold_name_case(name);
  bool found = false;
  for (uint32_t index = 0; index < view.named_areas.size(); ++index) {
    if (fold_name_case(view.named_areas[index].name) != folded) continue;
    if (found) {
      lookup.status = make_error("moxel-area-name-ambiguous");
      return lookup;
    }
    found = true;
    lookup.index = index;
    lookup.area = view.named_areas[index];
  }
  if (!found) {
    lookup.status = make_error("moxel-area-not-found");
    lookup.area = MoxelNamedArea{};
  }
  return lookup;
}

MoxelStatus update_named_area(MoxelBinaryDocument& document, uint32_t index,
                              const MoxelNamedArea& area) {
  if (index >= document.named_areas.size() || area.name.empty() ||
      !area_rectangle(area, document.row_count, document.column_count).ok) {
    return make_error("moxel-area-invalid");
  }
  MoxelStatus status = validate_text(area.name);
  if (!status.ok) return status;
  const std::u16string folded = fold_name_case(area.name);
  for (uint32_t other = 0; other < document.named_areas.size(); ++other) {
    if (other != index && fold_name_case(document.named_areas[other].name) == folded) {
      return make_error("moxel-area-name-conflict");
    }
  }
  document.named_areas[index] = area;
  return make_ok();
}

MoxelStatus add_named_area(MoxelBinaryDocument& document, const MoxelNamedArea& area) {
  MoxelNamedArea stored = area;
  if (area.kind == 0 || area.kind == 1) stored.left = stored.right = -1;
  if (area.kind == 0 || area.kind == 2) stored.top = stored.bottom = -1;
  // Only the area list changes, so a copy of it stands for the copy of the document.
  std::vector<MoxelNamedArea> areas = document.named_areas;
  std::swap(areas, document.named_areas);
  document.named_areas.push_back(stored);
  MoxelStatus status =
      update_named_area(document, static_cast<uint32_t>(document.named_areas.size() - 1), stored);
  if (!status.ok) document.named_areas = std::move(areas);
  return status;
}

MoxelStatus remove_named_area(MoxelBinaryDocument& document, uint32_t index) {
  if (index >= document.named_areas.size()) return make_error("moxel-area-index-invalid");
  document.named_areas.erase(document.named_areas.begin() + index);
  return make_ok();
}

MoxelStatus validate_object_geometry(const MoxelBinaryDocument& document,
                                     const MoxelObjectGeometry& g, uint32_t kind) {
  const bool inside = g.top_row <= document.row_count && g.bottom_row <= document.row_count &&
                      g.left_column <= document.column_count &&
                      g.right_column <= document.column_count;
  const bool ordered = kind == 1 || (g.bottom_row >= g.top_row && g.right_column >= g.left_column);
  if (!inside || !ordered) return make_error("moxel-object-geometry-invalid");
  return make_ok();
}

MoxelStatus set_object_geometry(MoxelBinaryDocument& document, uint32_t index,
                                const MoxelObjectGeometry& geometry) {
  if (index >= document.objects.size()) return make_error("moxel-object-index-invalid");
  MoxelBinaryObject& object = document.objects[index];
  MoxelStatus status = validate_object_geometry(document, geometry, object.kind);
  if (!status.ok) return status;
  apply_geometry(object, geometry);
  return status;
}

MoxelStatus set_object_binding(MoxelBinaryDocument& document, uint32_t index,
                               std::u16string_view text,
                               const std::optional<std::u16string>& expected) {
  if (index >= document.objects.size() || document.objects[index].kind != 4) {
    return make_error("moxel-object-binding-requires-ole");
  }
  MoxelStatus status = validate_text(text);
  if (!status.ok) return status;
  MoxelBinaryCell& part = document.objects[index].cell;
  if (expected && *expected != part.text) return make_error("moxel-object-binding-conflict");
  part.text = std::u16string(text);
  return status;
}

MoxelStatus copy_object(MoxelBinaryDocument& destination, const MoxelBinaryDocument& source,
                        uint32_t source_index, const std::optional<MoxelObjectGeometry>& geometry) {
  if (source_index >= source.objects.size()) return make_error("moxel-object-index-invalid");
  MoxelBinaryDocument work = destination;
  std::vector<MoxelBinaryObject> object{source.objects[source_index]};
  MoxelBinaryObject& copy = object.front();
  if (!geometry) {
    const uint32_t rows = std::max(copy.top_row, copy.bottom_row);
    const uint32_t columns = std::max(copy.left_column, copy.right_column);
    if (rows > work.row_count || columns > work.column_count) {
      return make_error("moxel-object-geometry-invalid");
    }
  } else {
    MoxelStatus status = validate_object_geometry(work, *geometry, copy.kind);
    if (!status.ok) return status;
    apply_geometry(copy, *geometry);
  }
  std::deque<MoxelBinaryCell> no_cells;
  MoxelStatus status = merge_font_table(make_document_view(work), source.fonts, no_cells, object);
  if (!status.ok) return status;
  if ((copy.cell.mask & kMaskOrientation) != 0) {
    status = upgrade_document_version(work);
    if (!status.ok) return status;
  }
  work.objects.push_back(std::move(copy));
  destination = std::move(work);
  return make_ok();
}

}  // namespace pelmora77::moxel
