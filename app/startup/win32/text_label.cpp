#include "app/startup/win32/text_label.h"

#include <cmath>

namespace pelmora77 {

std::unique_ptr<Gdiplus::Bitmap> render_text_label(const Gdiplus::Font* font,
                                                   const Gdiplus::StringFormat* format,
                                                   const Gdiplus::Brush* brush,
                                                   const std::wstring& text, float width) {
  namespace G = Gdiplus;
  const float shown = std::isfinite(width) && width > 0 ? width : 0.0f;
  const INT pixels = static_cast<INT>(std::ceil(shown)) + 4;
  auto bitmap = std::make_unique<G::Bitmap>(pixels, 16, PixelFormat32bppARGB);
  G::Graphics graphics(bitmap.get());
  graphics.Clear(G::Color(0, 0, 0, 0));
  graphics.SetTextRenderingHint(G::TextRenderingHintAntiAliasGridFit);
  if (font != nullptr && brush != nullptr && !text.empty()) {
    graphics.DrawString(text.c_str(), static_cast<INT>(text.size()), font,
                        G::RectF(0.0f, -0.4f, shown, 16.0f), format, brush);
  }
  return bitmap;
}

}  // namespace pelmora77
