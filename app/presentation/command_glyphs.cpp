// The tables and pixel arithmetic of the command glyphs and toolbar metrics.
#include "app/presentation/command_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelmora77::presentation {
namespace {

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

struct GlyphRow {
  uint16_t resource;
  GlyphPainter painter;
  uint32_t color;
};

constexpr GlyphPainter V = GlyphPainter::vector;
constexpr GlyphPainter L = GlyphPainter::line_art;

constexpr GlyphRow kGlyphs[kCommandGlyphCount] = {
    {22101, V, rgb(25, 112, 205)}, {22119, V, rgb(177, 123, 40)}, {22134, V, rgb(177, 123, 40)},
    {22102, V, rgb(59, 139, 91)},  {22103, L, rgb(66, 113, 175)}, {22104, V, rgb(189, 53, 67)},
    {22104, V, rgb(189, 53, 67)},  {0, V, rgb(255, 0, 0)},        {22121, V, rgb(32, 153, 91)},
    {22120, L, rgb(36, 137, 153)}, {22116, V, rgb(126, 78, 162)}, {22133, L, rgb(25, 112, 205)},
    {22133, L, rgb(88, 101, 119)}, {22105, V, rgb(32, 153, 91)},  {22106, V, rgb(149, 96, 0)},
    {22123, V, rgb(68, 83, 106)},  {22124, L, rgb(88, 101, 119)}, {22125, L, rgb(25, 112, 205)},
    {22126, L, rgb(88, 101, 119)}, {22127, L, rgb(88, 101, 119)}, {22128, V, rgb(68, 83, 106)},
    {22122, L, rgb(88, 101, 119)}, {0, L, rgb(88, 101, 119)},     {22129, L, rgb(88, 101, 119)},
    {22130, L, rgb(88, 101, 119)}, {22115, V, rgb(59, 139, 91)},  {22117, V, rgb(68, 83, 106)},
    {22126, V, rgb(88, 101, 119)}, {22127, V, rgb(88, 101, 119)}, {22131, V, rgb(88, 101, 119)},
    {22132, V, rgb(88, 101, 119)}, {22114, V, rgb(59, 139, 91)},  {22118, V, rgb(25, 112, 205)},
    {22107, V, rgb(68, 83, 106)},  {22107, V, rgb(68, 83, 106)},  {22107, V, rgb(88, 101, 119)},
    {22109, V, rgb(68, 83, 106)},  {22110, V, rgb(68, 83, 106)},  {22111, V, rgb(36, 137, 153)},
    {22112, V, rgb(25, 112, 205)}, {22113, V, rgb(36, 137, 153)}, {22135, V, rgb(20, 104, 206)},
};

uint32_t alpha_of(uint32_t pixel) { return pixel >> 24; }

}  // namespace

uint16_t glyph_resource_id(uint8_t glyph) {
  return glyph < kCommandGlyphCount ? kGlyphs[glyph].resource : 0;
}

GlyphPainter glyph_fallback_painter(uint8_t glyph) {
  return glyph < kCommandGlyphCount ? kGlyphs[glyph].painter : GlyphPainter::vector;
}

uint32_t command_glyph_color(uint8_t glyph) {
  return glyph < kCommandGlyphCount ? kGlyphs[glyph].color : rgb(88, 101, 119);
}

bool glyph_uses_whole_picture(uint8_t glyph) {
  return glyph == 18 || glyph == 19 || glyph == 27 || glyph == 28 || glyph == 29 || glyph == 30;
}

std::optional<PixelRect> opaque_bounds(const uint32_t* pixels, int32_t width, int32_t height,
                                       int32_t stride) {
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < width) return std::nullopt;
  int32_t left = width, top = height, right = -1, bottom = -1;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* row = pixels + static_cast<int64_t>(y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      if (alpha_of(row[x]) <= 8) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  return PixelRect{left, top, right - left + 1, bottom - top + 1};
}

PixelRect glyph_placement(int32_t source_width, int32_t source_height, int32_t cell) {
  if (source_width <= 0 || source_height <= 0 || cell <= 0) return {};
  const double scale =
      std::min(static_cast<double>(cell) / source_height, static_cast<double>(cell) / source_width);
  const auto width = std::max<int32_t>(1, static_cast<int32_t>(std::lround(source_width * scale)));
  const auto height =
      std::max<int32_t>(1, static_cast<int32_t>(std::lround(source_height * scale)));
  return {(cell - width) / 2, (cell - height) / 2, width, height};
}

uint32_t gray_disabled_pixel(uint32_t pixel) {
  const uint32_t a = alpha_of(pixel);
  if (a == 0) return pixel;
  const uint32_t r = (pixel >> 16) & 0xFF;
  const uint32_t g = (pixel >> 8) & 0xFF;
  const uint32_t b = pixel & 0xFF;
  const uint32_t v = (a + (59 * g + 30 * r + 11 * b) / 100) / 2;
  return (a << 24) | (v << 16) | (v << 8) | v;
}

uint32_t recolour_to_orange(uint32_t pixel) {
  const uint32_t a = alpha_of(pixel);
  const uint32_t r = (pixel >> 16) & 0xFF;
  const uint32_t g = (pixel >> 8) & 0xFF;
  const uint32_t b = pixel & 0xFF;
  if (!(g > r + 12 && g > b + 12)) return pixel;
  const uint32_t red = g < 207 ? g + 48 : 255;
  return (a << 24) | (red << 16) | (((3 * g) / 4) << 8) | (b / 4);
}

LineArtMetrics line_art_metrics(int32_t size) {
  LineArtMetrics m;
  m.pen = std::max(1, size / 9);
  m.m = std::max(1, size / 10);
  m.h = size / 2;
  m.f = size - m.m - 1;
  m.u = std::max(2, size / 6);
  return m;
}

int32_t scale_by_dpi(int32_t value, int32_t dpi) {
  // MulDiv rounds half away from zero.
  const int64_t product = static_cast<int64_t>(value) * dpi;
  const int64_t half = product >= 0 ? 48 : -48;
  return static_cast<int32_t>((product + half) / 96);
}

ToolbarMetrics toolbar_metrics(bool large, int32_t dpi) {
  if (dpi <= 0) dpi = 96;
  return {scale_by_dpi(large ? 44 : 32, dpi), scale_by_dpi(large ? 36 : 28, dpi),
          scale_by_dpi(20, dpi), dpi};
}

ToolbarMetrics toolbar_button_metrics(int32_t interface_style, bool labels, int32_t dpi) {
  ToolbarMetrics metrics = toolbar_metrics(interface_style != 0, dpi);
  if (!labels) {
    metrics.button_height = std::max(
        1, static_cast<int32_t>((static_cast<int64_t>(metrics.button_height) * 4 + 2) / 5));
  }
  metrics.button_width = metrics.button_height;
  metrics.image_size = std::max(1, metrics.button_height - 2 * scale_by_dpi(1, metrics.dpi));
  return metrics;
}

}  // namespace pelmora77::presentation
