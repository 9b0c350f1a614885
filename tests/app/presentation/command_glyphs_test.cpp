// The command glyph tables and pixel rules: resources and painters by glyph, opaque bounds,
// placement of a picture in its cell, graying, the orange variant, line-art metrics and the
// toolbar metrics.
#include "app/presentation/command_glyphs.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelmora77::presentation {
namespace {

TEST(CommandGlyphs, ResourcesAndPainters) {
  struct Case {
    int glyph;
    uint16_t resource;
    GlyphPainter painter;
  };
  const Case cases[] = {
      {0, 22101, GlyphPainter::vector},    {2, 22134, GlyphPainter::vector},
      {4, 22103, GlyphPainter::line_art},  {6, 22104, GlyphPainter::vector},
      {7, 0, GlyphPainter::vector},        {12, 22133, GlyphPainter::line_art},
      {18, 22126, GlyphPainter::line_art}, {27, 22126, GlyphPainter::vector},
      {22, 0, GlyphPainter::line_art},     {35, 22107, GlyphPainter::vector},
      {41, 22135, GlyphPainter::vector},   {42, 0, GlyphPainter::vector},
      {255, 0, GlyphPainter::vector},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glyph_resource_id(static_cast<uint8_t>(c.glyph)), c.resource) << c.glyph;
    EXPECT_EQ(glyph_fallback_painter(static_cast<uint8_t>(c.glyph)), c.painter) << c.glyph;
  }
  // Resource 22108 exists but no glyph uses it.
  for (int glyph = 0; glyph < 256; ++glyph)
    EXPECT_NE(glyph_resource_id(static_cast<uint8_t>(glyph)), 22108) << glyph;
  EXPECT_EQ(command_glyph_color(0), 0x00CD7019u);  // RGB(25, 112, 205)
  EXPECT_TRUE(glyph_uses_whole_picture(29));
  EXPECT_FALSE(glyph_uses_whole_picture(31));
}

TEST(CommandGlyphs, OpaqueBounds) {
  std::vector<uint32_t> pixels(6 * 4, 0);
  EXPECT_FALSE(opaque_bounds(pixels.data(), 6, 4, 6).has_value());
  pixels[1 * 6 + 2] = 0x08FFFFFFu;  // alpha 8 does not count
  EXPECT_FALSE(opaque_bounds(pixels.data(), 6, 4, 6).has_value());
  pixels[2 * 6 + 3] = 0x09000000u;
  EXPECT_EQ(opaque_bounds(pixels.data(), 6, 4, 6), (PixelRect{3, 2, 1, 1}));
  pixels[0 * 6 + 5] = 0xFF000000u;
  pixels[3 * 6 + 1] = 0xFF000000u;
  EXPECT_EQ(opaque_bounds(pixels.data(), 6, 4, 6), (PixelRect{1, 0, 5, 4}));
  // A stride wider than the width: the padding is not looked at.
  std::vector<uint32_t> padded(4 * 2, 0xFF000000u);
  padded[0] = padded[1] = padded[4] = padded[5] = 0;
  padded[2] = 0;
  EXPECT_EQ(opaque_bounds(padded.data(), 2, 2, 4), std::nullopt);
  EXPECT_EQ(opaque_bounds(nullptr, 2, 2, 2), std::nullopt);
  EXPECT_EQ(opaque_bounds(pixels.data(), 0, 4, 6), std::nullopt);
}

TEST(CommandGlyphs, PlacementInTheCell) {
  // A 171 x 256 arrow at 20 pixels: 13 x 20 at x = 3.
  EXPECT_EQ(glyph_placement(171, 256, 20), (PixelRect{3, 0, 13, 20}));
  EXPECT_EQ(glyph_placement(256, 256, 20), (PixelRect{0, 0, 20, 20}));
  EXPECT_EQ(glyph_placement(1000, 1, 16), (PixelRect{0, 7, 16, 1}));
  EXPECT_EQ(glyph_placement(0, 10, 16), PixelRect{});
}

TEST(CommandGlyphs, GrayingAndTheOrangeVariant) {
  EXPECT_EQ(gray_disabled_pixel(0x00123456u), 0x00123456u);
  // v = (A + (59 G + 30 R + 11 B) / 100) / 2
  EXPECT_EQ(gray_disabled_pixel(0xFF000000u), 0xFF7F7F7Fu);
  EXPECT_EQ(gray_disabled_pixel(0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(gray_disabled_pixel(0x80FF0000u), 0x80666666u);
  // Green turns orange; other colours stay.
  EXPECT_EQ(recolour_to_orange(0xFF20A040u), 0xFFD07810u);
  EXPECT_EQ(recolour_to_orange(0x80E6E600u), 0x80E6E600u);  // as much red as green
  EXPECT_EQ(recolour_to_orange(0xFF00E600u), 0xFFFFAC00u);
  EXPECT_EQ(recolour_to_orange(0xFF2020FFu), 0xFF2020FFu);
}

TEST(CommandGlyphs, LineArtAndToolbarMetrics) {
  EXPECT_EQ(line_art_metrics(16), (LineArtMetrics{1, 1, 8, 14, 2}));
  EXPECT_EQ(line_art_metrics(40), (LineArtMetrics{4, 4, 20, 35, 6}));
  EXPECT_EQ(toolbar_metrics(false, 0), (ToolbarMetrics{32, 28, 20, 96}));
  EXPECT_EQ(toolbar_metrics(true, 144), (ToolbarMetrics{66, 54, 30, 144}));
  struct Case {
    int32_t style;
    bool labels;
    int32_t dpi;
    int32_t button;
    int32_t icon;
  };
  const Case cases[] = {
      {0, false, 96, 22, 20}, {1, false, 96, 29, 27}, {2, false, 96, 29, 27},
      {0, true, 96, 28, 26},  {1, true, 96, 36, 34},  {0, false, 144, 34, 30},
  };
  for (const Case& c : cases) {
    const ToolbarMetrics m = toolbar_button_metrics(c.style, c.labels, c.dpi);
    EXPECT_EQ(m.button_width, c.button) << c.style << c.labels << c.dpi;
    EXPECT_EQ(m.button_height, c.button);
    EXPECT_EQ(m.image_size, c.icon);
  }
}

}  // namespace
}  // namespace pelmora77::presentation
