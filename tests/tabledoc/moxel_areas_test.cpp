#include "tabledoc/moxel_areas.h"

#include <gtest/gtest.h>

#include "tests/tabledoc/moxel_edit_fixtures.h"

namespace pelmora77::moxel {
namespace {

using namespace moxel::testing;

TEST(MoxelAreas, AddFindUpdateRemove) {
  auto d = grid(10, 5);
  ASSERT_TRUE(add_named_area(d, area(1, 5, 2, 7, 4, u"Итоги")).ok);
  EXPECT_EQ(d.named_areas[0].left, -1);  // unused coordinates of a rows area
  EXPECT_EQ(d.named_areas[0].right, -1);
  EXPECT_EQ(add_named_area(d, area(0, 0, 0, 0, 0, u"ИТОГИ")).code, "moxel-area-name-conflict");
  EXPECT_EQ(add_named_area(d, area(1, 0, 2, 0, 10, u"B")).code, "moxel-area-invalid");
  EXPECT_EQ(add_named_area(d, area(0, 0, 0, 0, 0, u"")).code, "moxel-area-invalid");
  EXPECT_EQ(add_named_area(d, area(0, 0, 0, 0, 0, u"宋")).code, "moxel-text-invalid");
  EXPECT_EQ(d.named_areas.size(), 1u);
  ASSERT_TRUE(update_named_area(d, 0, area(1, -1, 2, -1, 4, u"итоги")).ok);
  EXPECT_EQ(d.named_areas[0].name, u"итоги");
  const auto view = make_document_view(d);
  const auto found = find_named_area(view, u"ИТОГИ");
  ASSERT_TRUE(found.status.ok);
  EXPECT_EQ(found.index, 0u);
  EXPECT_EQ(find_named_area(view, u"нет").status.code, "moxel-area-not-found");
  d.named_areas.push_back(area(0, -1, -1, -1, -1, u"ИтОгИ"));  // as a file may hold them
  EXPECT_EQ(find_named_area(view, u"итоги").status.code, "moxel-area-name-ambiguous");
  EXPECT_EQ(remove_named_area(d, 2).code, "moxel-area-index-invalid");
  ASSERT_TRUE(remove_named_area(d, 0).ok);
  EXPECT_EQ(d.named_areas.size(), 1u);
}

MoxelObjectGeometry geometry(uint32_t top, uint32_t left, uint32_t bottom, uint32_t right) {
  MoxelObjectGeometry g;
  g.top_row = top;
  g.left_column = left;
  g.bottom_row = bottom;
  g.right_column = right;
  return g;
}

TEST(MoxelAreas, ObjectGeometryAndBinding) {
  auto d = grid(10, 5);
  d.objects = {object_at(0, 0, 1, 0), object_at(0, 0, 1, 0)};
  d.objects[1].kind = 4;
  d.objects[1].cell.text = u"old";
  EXPECT_TRUE(validate_object_geometry(d, geometry(0, 0, 10, 5), 2).ok);
  EXPECT_EQ(validate_object_geometry(d, geometry(0, 0, 11, 5), 2).code,
            "moxel-object-geometry-invalid");
  EXPECT_EQ(validate_object_geometry(d, geometry(0, 3, 1, 2), 2).code,
            "moxel-object-geometry-invalid");
  EXPECT_TRUE(validate_object_geometry(d, geometry(0, 3, 1, 2), 1).ok);
  auto g = geometry(2, 1, 3, 2);
  g.second_row_offset = 7;
  ASSERT_TRUE(set_object_geometry(d, 0, g).ok);
  EXPECT_EQ(d.objects[0].bottom_offset, 7u);
  EXPECT_EQ(set_object_geometry(d, 2, g).code, "moxel-object-index-invalid");

  EXPECT_EQ(set_object_binding(d, 0, u"x", std::nullopt).code, "moxel-object-binding-requires-ole");
  ASSERT_TRUE(set_object_binding(d, 1, u"new", u"old").ok);
  EXPECT_EQ(set_object_binding(d, 1, u"newer", u"old").code, "moxel-object-binding-conflict");
  EXPECT_EQ(d.objects[1].cell.text, u"new");
  EXPECT_EQ(set_object_binding(d, 1, u"宋", std::nullopt).code, "moxel-text-invalid");
}

TEST(MoxelAreas, CopyObjectMergesFontsAndUpgrades) {
  auto source = grid(5, 5);
  source.fonts = {font(3, 1, u"F")};
  auto turned = object_at(1, 0, 2, 0);
  turned.cell.mask = kMaskFontFace | kMaskOrientation;
  turned.cell.font_number = 3;
  source.objects = {turned};
  auto destination = grid(5, 5);
  destination.version = 6;
  ASSERT_TRUE(copy_object(destination, source, 0, std::nullopt).ok);
  EXPECT_EQ(destination.version, 7);
  ASSERT_EQ(destination.objects.size(), 1u);
  EXPECT_EQ(destination.objects[0].cell.font_number, 0);
  EXPECT_EQ(destination.fonts.size(), 1u);

  auto small = grid(1, 1);
  EXPECT_EQ(copy_object(small, source, 0, std::nullopt).code, "moxel-object-geometry-invalid");
  EXPECT_EQ(copy_object(small, source, 1, std::nullopt).code, "moxel-object-index-invalid");
  ASSERT_TRUE(copy_object(small, source, 0, geometry(0, 0, 1, 1)).ok);
  EXPECT_EQ(small.objects[0].bottom_row, 1u);
  small.fonts = {font(65534, 9, u"X")};
  EXPECT_EQ(copy_object(small, source, 0, geometry(0, 0, 1, 1)).code, "moxel-font-limit");
  EXPECT_EQ(small.objects.size(), 1u);
}

}  // namespace
}  // namespace pelmora77::moxel
