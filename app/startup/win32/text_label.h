// A one-line text label pre-rendered with GDI+ for the base-opening view: a 32-bit ARGB bitmap
// ceil(width) + 4 pixels wide and 16 high, transparent where no text is, the text drawn with
// anti-aliased grid-fit rendering into (0, -0.4, width, 16).
//
// Promises: the font, the format and the brush may each be absent (no text is drawn without a
// font or a brush; the default format stands in for an absent one); the caller owns the bitmap.
// GDI+ must be started (presentation::ensure_gdiplus).
#pragma once

#include <windows.h>
#include <objidl.h>
// objidl.h first: the GDI+ headers need its property types under WIN32_LEAN_AND_MEAN.
#include <gdiplus.h>

#include <memory>
#include <string>

namespace pelmora77 {

std::unique_ptr<Gdiplus::Bitmap> render_text_label(const Gdiplus::Font* font,
                                                   const Gdiplus::StringFormat* format,
                                                   const Gdiplus::Brush* brush,
                                                   const std::wstring& text, float width);

}  // namespace pelmora77
