// The command image lists and their painters in a process without the program's pictures: every
// glyph comes from a fallback painter; glyphs the vector painter does not draw leave the buffer
// untouched; the lists have 42 images of the asked size, and the cache gives the same list again.
#include "app/presentation/win32/command_image_list.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/presentation/win32/presentation_helpers.h"

namespace pelmora77::presentation {
namespace {

bool any_pixel(const std::vector<uint32_t>& pixels) {
  return std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0; });
}

TEST(CommandImageList, VectorPainterDrawsOnlyItsGlyphs) {
  ASSERT_NE(ensure_gdiplus(), 0u);
  struct Case {
    int glyph;
    int size;
    bool draws;
  };
  const Case cases[] = {{0, 20, true},   {7, 20, true},   {25, 20, true}, {41, 32, true},
                        {33, 40, true},  {0, 4, true},    {4, 20, false}, {16, 20, false},
                        {42, 20, false}, {200, 20, false}};
  for (const Case& c : cases) {
    std::vector<uint32_t> pixels(static_cast<size_t>(c.size * c.size), 0);
    draw_command_glyph(pixels.data(), static_cast<uint8_t>(c.glyph), c.size, RGB(25, 112, 205),
                       false);
    EXPECT_EQ(any_pixel(pixels), c.draws) << c.glyph << " at " << c.size;
  }
  draw_command_glyph(nullptr, 0, 20, 0, false);  // no buffer: nothing happens
}

TEST(CommandImageList, ListsOfFortyTwoGlyphsAndTheCache) {
  struct Case {
    bool large;
    int dpi;
    int size;
    int expected;
  };
  for (const Case& c : {Case{false, 96, 0, 20}, Case{true, 144, 0, 30}, Case{false, 96, 16, 16}}) {
    HIMAGELIST list = build_command_image_list(c.large, c.dpi, c.size, false);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 42);
    int width = 0, height = 0;
    ImageList_GetIconSize(list, &width, &height);
    EXPECT_EQ(width, c.expected);
    EXPECT_EQ(height, c.expected);
    ImageList_Destroy(list);
  }
  HIMAGELIST normal = toolbar_image_set(2, 96, 27, 0);
  HIMAGELIST disabled = toolbar_image_set(2, 96, 27, 1);
  ASSERT_NE(normal, nullptr);
  ASSERT_NE(disabled, nullptr);
  EXPECT_NE(normal, disabled);
  EXPECT_EQ(toolbar_image_set(2, 96, 27, 0), normal);
}

TEST(CommandImageList, LineArtPainterKeepsTheDeviceContextsObjects) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 16, 16);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
  HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);
  for (int glyph : {4, 9, 11, 12, 16, 17, 18, 19, 21, 22, 23, 24, 40}) {
    draw_line_art_glyph(dc, static_cast<uint8_t>(glyph), 16, RGB(88, 101, 119));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen) << glyph;
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush) << glyph;
  }
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
}  // namespace pelmora77::presentation
