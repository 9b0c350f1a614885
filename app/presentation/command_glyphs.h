// The command glyphs 0-41 of the toolbars without windows: which picture resource of the program
// shows a glyph, which painter draws it when the picture cannot be used and in which colour, the
// opaque box of a picture, where a picture is drawn in its cell, the grayed form of a disabled
// glyph, the orange variant of glyph 12, the line-art painter's metrics and the toolbar metrics.
// Window code (app/presentation/win32/command_image_list.h) builds the image lists from these.
//
// Promises: pure functions; pixels are premultiplied ARGB words (0xAARRGGBB), rows top-down
// without padding.
#pragma once

#include <cstdint>
#include <optional>

namespace pelmora77::presentation {

inline constexpr int kCommandGlyphCount = 42;

// The RT_RCDATA number of the glyph's PNG picture (22101-22135), 0 when it has none.
uint16_t glyph_resource_id(uint8_t glyph);

enum class GlyphPainter { vector, line_art };
GlyphPainter glyph_fallback_painter(uint8_t glyph);

// The fallback colour of a glyph outside high-contrast mode, as a COLORREF (0x00BBGGRR).
uint32_t command_glyph_color(uint8_t glyph);

// Pictures drawn whole instead of cropped to their opaque box (the arrows and the sort glyphs).
bool glyph_uses_whole_picture(uint8_t glyph);

struct PixelRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const PixelRect&) const = default;
};

// The smallest rectangle holding every pixel whose alpha exceeds 8; none for an empty or
// (nearly) transparent picture. stride counts pixels.
std::optional<PixelRect> opaque_bounds(const uint32_t* pixels, int32_t width, int32_t height,
                                       int32_t stride);

// Where a source of the given size is drawn in an n x n cell: scaled to fit, centred.
PixelRect glyph_placement(int32_t source_width, int32_t source_height, int32_t cell);

// The grayed form of a pixel of a disabled glyph; fully transparent pixels stay as they are.
uint32_t gray_disabled_pixel(uint32_t pixel);

// Glyph 12 is glyph 11's picture with its green turned orange.
uint32_t recolour_to_orange(uint32_t pixel);

// Integer metrics of the line-art painter for a glyph size.
struct LineArtMetrics {
  int32_t pen = 0;
  int32_t m = 0;  // inset from the edges
  int32_t h = 0;  // centre line
  int32_t f = 0;  // far edge
  int32_t u = 0;  // step
  bool operator==(const LineArtMetrics&) const = default;
};
LineArtMetrics line_art_metrics(int32_t size);

struct ToolbarMetrics {
  int32_t button_width = 0;
  int32_t button_height = 0;
  int32_t image_size = 0;
  int32_t dpi = 96;
  bool operator==(const ToolbarMetrics&) const = default;
};

// value * dpi / 96 rounded as MulDiv rounds.
int32_t scale_by_dpi(int32_t value, int32_t dpi);

// The image list's metrics: 44 x 36 buttons when large, else 32 x 28; 20-pixel images; DPI 0
// counts as 96.
ToolbarMetrics toolbar_metrics(bool large, int32_t dpi);

// A toolbar's button metrics for an interface style (0 classic) and the labels setting: square
// buttons, four fifths high without labels, the icon two scaled pixels smaller.
ToolbarMetrics toolbar_button_metrics(int32_t interface_style, bool labels, int32_t dpi);

}  // namespace pelmora77::presentation
