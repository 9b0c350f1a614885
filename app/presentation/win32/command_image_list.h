// The image lists of the 42 command glyphs that toolbars show: each glyph from the program's own
// PNG picture (RT_RCDATA 22101-22135) scaled into its cell, or, when the picture cannot be used
// (high contrast, GDI+ not started, a missing or empty picture), drawn by the vector painter or
// the line-art painter; a second variant holds the same glyphs grayed for disabled buttons. The
// toolbar image cache keeps one pair of lists per interface style, DPI and icon size for the
// life of the process.
//
// Promises:
//  - A failed picture moves only that glyph to its painter; a failed bitmap abandons the list
//    (null).
//  - The painters draw into the caller's buffer or device context and keep nothing.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

namespace pelmora77::presentation {

// The caller owns the list. size <= 0 takes the metrics' image size.
HIMAGELIST build_command_image_list(bool large, int dpi, int size, bool disabled);

// The anti-aliased vector form of a glyph into a size x size premultiplied ARGB buffer that the
// caller cleared; glyphs drawn by the line-art painter and those above 41 leave it untouched.
void draw_command_glyph(uint32_t* pixels, uint8_t glyph, int size, COLORREF color,
                        bool high_contrast);

// The one-colour line-art form of glyphs 4, 9, 11, 16-19 and 21-24 into a device context.
void draw_line_art_glyph(HDC dc, uint8_t glyph, int size, COLORREF color);

// The cached image list of (style, DPI, icon size) in variant 0 (normal) or 1 (disabled); null
// when it cannot be built. The cache owns the lists.
HIMAGELIST toolbar_image_set(int interface_style, int dpi, int icon_size, int variant);

// The system's high-contrast mode is on.
bool high_contrast_on();

}  // namespace pelmora77::presentation
