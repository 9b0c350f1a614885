// The vector painter of the command glyphs: one anti-aliased outline path per glyph on a 20-unit
// grid, with a few filled layers (the gold plus, the window overlay, the ledger letters, the
// calendar dots and the built-in calendar picture).
#include <gdiplus.h>

#include <algorithm>
#include <cstring>

#include "app/presentation/command_glyphs.h"
#include "app/presentation/win32/command_image_list.h"
#include "app/presentation/win32/presentation_helpers.h"

namespace pelmora77::presentation {
namespace {

bool is_bold_glyph(uint8_t glyph) {
  switch (glyph) {
    case 0:
    case 3:
    case 5:
    case 6:
    case 7:
    case 10:
    case 13:
    case 14:
    case 15:
    case 20:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
      return true;
    default:
      return false;
  }
}

Gdiplus::Color opaque(COLORREF color) {
  return Gdiplus::Color(255, GetRValue(color), GetGValue(color), GetBValue(color));
}

// Figures in grid units, scaled by u as they are added.
class GlyphPath {
 public:
  explicit GlyphPath(float u) : u_(u) {}
  Gdiplus::GraphicsPath& path() { return path_; }

  void line(float x1, float y1, float x2, float y2) {
    path_.StartFigure();
    path_.AddLine(x1 * u_, y1 * u_, x2 * u_, y2 * u_);
  }
  void polyline(std::initializer_list<float> xy, bool closed) {
    std::vector<Gdiplus::PointF> points;
    for (auto it = xy.begin(); it != xy.end(); it += 2)
      points.emplace_back(*it * u_, *(it + 1) * u_);
    path_.StartFigure();
    path_.AddLines(points.data(), static_cast<INT>(points.size()));
    if (closed) path_.CloseFigure();
  }
  void rect(float x, float y, float w, float h) {
    path_.AddRectangle(Gdiplus::RectF(x * u_, y * u_, w * u_, h * u_));
  }
  void ellipse(float x, float y, float w, float h) {
    path_.AddEllipse(x * u_, y * u_, w * u_, h * u_);
  }
  void arc(float x, float y, float w, float h, float start, float sweep) {
    path_.AddArc(x * u_, y * u_, w * u_, h * u_, start, sweep);
  }
  void bezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    path_.StartFigure();
    path_.AddBezier(x1 * u_, y1 * u_, x2 * u_, y2 * u_, x3 * u_, y3 * u_, x4 * u_, y4 * u_);
  }
  // A page with a folded corner.
  void document() {
    polyline({4, 2, 12, 2, 16, 6, 16, 18, 4, 18}, true);
    polyline({12, 2, 12, 6, 16, 6}, false);
  }
  void folder() { polyline({2, 6, 2, 4, 8, 4, 10, 6, 18, 6, 18, 17, 2, 17}, true); }
  void ledger(float height) {
    rect(2, 3, 11, height);
    line(7.5f, 3, 7.5f, 3 + height);
  }

 private:
  float u_;
  Gdiplus::GraphicsPath path_;
};

// The 20 x 20 picture of glyph 25: a green calendar head with two rings and a red 31.
void draw_calendar_picture(Gdiplus::Graphics& graphics, int size) {
  const float u = static_cast<float>(size) / 20.0f;
  Gdiplus::SolidBrush page(Gdiplus::Color(255, 255, 255, 255));
  Gdiplus::SolidBrush head(Gdiplus::Color(255, 59, 139, 91));
  Gdiplus::SolidBrush red(Gdiplus::Color(255, 214, 48, 49));
  Gdiplus::Pen frame(Gdiplus::Color(255, 59, 139, 91), std::max(1.0f, u));
  graphics.FillRectangle(&page, 2 * u, 4 * u, 16 * u, 14 * u);
  graphics.FillRectangle(&head, 2 * u, 4 * u, 16 * u, 4 * u);
  graphics.DrawRectangle(&frame, 2 * u, 4 * u, 16 * u, 14 * u);
  graphics.FillRectangle(&head, 5 * u, 2 * u, 2 * u, 4 * u);
  graphics.FillRectangle(&head, 13 * u, 2 * u, 2 * u, 4 * u);
  // "31" as two strokes shapes: a three of three bars and a one.
  graphics.FillRectangle(&red, 5 * u, 10 * u, 4 * u, 1.2f * u);
  graphics.FillRectangle(&red, 6 * u, 12.4f * u, 3 * u, 1.2f * u);
  graphics.FillRectangle(&red, 5 * u, 14.8f * u, 4 * u, 1.2f * u);
  graphics.FillRectangle(&red, 8 * u, 10 * u, 1.2f * u, 6 * u);
  graphics.FillRectangle(&red, 12 * u, 10 * u, 1.2f * u, 6 * u);
}

void draw_letters(Gdiplus::Graphics& graphics, float u, bool high_contrast) {
  Gdiplus::FontFamily family(L"Times New Roman");
  Gdiplus::Font font(&family, 9 * u, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  Gdiplus::StringFormat format;
  format.SetAlignment(Gdiplus::StringAlignmentNear);
  format.SetLineAlignment(Gdiplus::StringAlignmentNear);
  const COLORREF text = GetSysColor(COLOR_BTNTEXT);
  Gdiplus::SolidBrush debit(high_contrast ? opaque(text) : Gdiplus::Color(255, 30, 80, 190));
  Gdiplus::SolidBrush credit(high_contrast ? opaque(text) : Gdiplus::Color(255, 208, 49, 49));
  graphics.DrawString(L"Д", 1, &font, Gdiplus::RectF(4 * u, 3 * u, 9 * u, 11 * u), &format, &debit);
  graphics.DrawString(L"К", 1, &font, Gdiplus::RectF(7 * u, 6 * u, 9 * u, 11 * u), &format,
                      &credit);
}

void draw_window_overlay(Gdiplus::Graphics& graphics, float u, bool high_contrast) {
  Gdiplus::SolidBrush page(high_contrast ? opaque(GetSysColor(COLOR_WINDOW))
                                         : Gdiplus::Color(255, 255, 255, 255));
  Gdiplus::SolidBrush bar(high_contrast ? opaque(GetSysColor(COLOR_BTNTEXT))
                                        : Gdiplus::Color(255, 29, 78, 216));
  graphics.FillRectangle(&page, 10.25f * u, 3.75f * u, 7.25f * u, 9 * u);
  graphics.FillRectangle(&bar, 10.25f * u, 3.75f * u, 7.25f * u, 0.9f * u);
  graphics.FillRectangle(&bar, 10.25f * u, 4.65f * u, 0.6f * u, 8.1f * u);
  graphics.FillRectangle(&bar, 16.9f * u, 4.65f * u, 0.6f * u, 8.1f * u);
  graphics.FillRectangle(&bar, 10.25f * u, 12.15f * u, 7.25f * u, 0.6f * u);
}

// Builds the outline of the glyph; false for glyphs this painter does not draw.
bool build_figures(GlyphPath& p, uint8_t glyph) {
  switch (glyph) {
    case 0:
      p.document();
      p.line(10, 9, 10, 15);
      p.line(7, 12, 13, 12);
      return true;
    case 1:
    case 2:
      p.folder();
      return true;
    case 3:
      p.document();
      p.line(9, 13, 18, 13);
      p.polyline({15, 10, 18, 13, 15, 16}, false);
      return true;
    case 5:
    case 6:
      p.line(4, 5, 16, 5);
      p.polyline({8, 5, 8, 3, 12, 3, 12, 5}, false);
      p.polyline({5, 5, 6, 18, 14, 18, 15, 5}, false);
      p.line(8.5f, 8, 8.5f, 15);
      p.line(11.5f, 8, 11.5f, 15);
      return true;
    case 7:
      p.path().StartFigure();
      p.arc(1.5f, 7.5f, 3, 3, 180, 90);
      p.arc(15.5f, 7.5f, 3, 3, 270, 90);
      p.arc(15.5f, 9.5f, 3, 3, 0, 90);
      p.arc(1.5f, 9.5f, 3, 3, 90, 90);
      p.path().CloseFigure();
      return true;
    case 8:
      p.bezier(4, 10, 4, 5, 9, 3, 14, 5);
      p.polyline({12, 2.5f, 14.5f, 5, 11.5f, 6.5f}, false);
      p.bezier(16, 10, 16, 15, 11, 17, 6, 15);
      p.polyline({8, 17.5f, 5.5f, 15, 8.5f, 13.5f}, false);
      return true;
    case 10:
      p.polyline({3, 4, 17, 4, 11.5f, 11, 11.5f, 17, 8.5f, 15, 8.5f, 11}, true);
      return true;
    case 13:
      p.document();
      p.polyline({8, 12, 11, 15, 19, 7}, false);
      return true;
    case 14:
      p.document();
      p.bezier(15, 14, 15, 18, 8, 18, 6, 15);
      p.polyline({5, 12, 6, 15, 9, 14}, false);
      return true;
    case 15:
      p.rect(2, 3, 16, 14);
      p.line(10, 3, 10, 17);
      p.line(4, 7, 8, 7);
      p.line(12, 7, 16, 7);
      p.line(4, 11, 8, 11);
      p.line(12, 11, 16, 11);
      return true;
    case 20:
      p.polyline({6, 7, 6, 2, 14, 2, 14, 7}, false);
      p.rect(3, 7, 14, 7);
      p.polyline({6, 12, 6, 18, 14, 18, 14, 12}, false);
      p.ellipse(14, 9, 1.2f, 1.2f);
      return true;
    case 25:
      return true;  // the built-in picture
    case 26:
      p.line(3, 5, 11, 5);
      p.line(3, 10, 9, 10);
      p.line(3, 15, 11, 15);
      p.ellipse(12, 8, 4, 4);
      p.line(14, 6, 14, 7);
      p.line(14, 13, 14, 14);
      p.line(10, 10, 11, 10);
      p.line(17, 10, 18, 10);
      return true;
    case 27:
      p.line(10, 3, 10, 17);
      p.polyline({5, 8, 10, 3, 15, 8}, false);
      return true;
    case 28:
      p.line(10, 3, 10, 17);
      p.polyline({5, 12, 10, 17, 15, 12}, false);
      return true;
    case 29:
    case 30: {
      // An "A" and a "Z" of strokes beside a sorting arrow; the arrow points the order's way.
      const float a_top = glyph == 29 ? 2.0f : 11.0f;
      const float z_top = glyph == 29 ? 11.0f : 2.0f;
      p.polyline({3, a_top + 7, 5.5f, a_top, 8, a_top + 7}, false);
      p.line(4, a_top + 4.5f, 7, a_top + 4.5f);
      p.polyline({3, z_top, 8, z_top, 3, z_top + 7, 8, z_top + 7}, false);
      p.line(14, 3, 14, 17);
      p.polyline({11, 14, 14, 17, 17, 14}, false);
      return true;
    }
    case 31:
    case 32:
      p.rect(7, 2, 6, 4);
      p.rect(2, 14, 6, 4);
      p.rect(12, 14, 6, 4);
      p.line(10, 6, 10, 10);
      p.polyline({5, 14, 5, 10, 15, 10, 15, 14}, false);
      return true;
    case 33:
      p.ledger(14);
      p.line(4, 7, 6, 7);
      p.line(9, 7, 11, 7);
      p.line(4, 11, 6, 11);
      p.line(9, 11, 11, 11);
      p.line(11, 13, 18, 13);
      p.polyline({14.5f, 9.5f, 18, 13, 14.5f, 16.5f}, false);
      return true;
    case 34:
    case 35:
      p.rect(3, 3, 14, 14);
      p.line(3, 7.5f, 17, 7.5f);
      p.line(3, 12, 17, 12);
      p.line(8, 3, 8, 17);
      return true;
    case 36:
      p.document();
      p.line(6, 9, 11, 9);
      p.line(6, 12, 9, 12);
      p.polyline({10, 12, 15, 15, 10, 18}, true);
      return true;
    case 37:
      p.ledger(13);
      p.line(10, 15, 18, 15);
      p.polyline({14.5f, 11.5f, 18, 15, 14.5f, 18.5f}, false);
      return true;
    case 38:
      p.document();
      p.bezier(5, 13, 7, 10, 13, 10, 15, 13);
      p.bezier(5, 13, 7, 16, 13, 16, 15, 13);
      p.ellipse(9, 12, 2, 2);
      return true;
    case 39:
      p.polyline({2, 2, 10, 2, 10, 14, 2, 14}, true);
      p.polyline({8, 6, 16, 6, 18, 8, 18, 18, 8, 18}, true);
      p.line(13, 10, 13, 16);
      p.line(10, 13, 16, 13);
      return true;
    case 40:
      p.document();
      p.line(9, 9, 13, 9);
      p.line(9, 12, 13, 12);
      p.line(9, 15, 13, 15);
      p.polyline({5, 8, 7, 9, 5, 10}, false);
      p.polyline({5, 11, 7, 12, 5, 13}, false);
      p.polyline({5, 14, 7, 15, 5, 16}, false);
      return true;
    case 41:
      p.rect(2, 3, 16, 15);
      p.line(2, 6, 18, 6);
      p.line(6, 2, 6, 4);
      p.line(14, 2, 14, 4);
      return true;
    default:
      return false;
  }
}

}  // namespace

void draw_command_glyph(uint32_t* pixels, uint8_t glyph, int size, COLORREF color,
                        bool high_contrast) {
  if (ensure_gdiplus() == 0 || pixels == nullptr || size < 1) return;
  const float u = static_cast<float>(size) / 20.0f;
  GlyphPath figures(u);
  if (glyph_fallback_painter(glyph) == GlyphPainter::line_art || glyph >= kCommandGlyphCount ||
      !build_figures(figures, glyph)) {
    return;
  }
  Gdiplus::Bitmap bitmap(size, size, PixelFormat32bppPARGB);
  {
    Gdiplus::Graphics graphics(&bitmap);
    graphics.Clear(Gdiplus::Color(0, 0, 0, 0));
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    const float width = is_bold_glyph(glyph) ? 1.7f * u : std::max(1.45f * u, 1.15f);
    Gdiplus::Pen pen(opaque(color), width);
    pen.SetLineCap(Gdiplus::LineCapRound, Gdiplus::LineCapRound, Gdiplus::DashCapRound);
    pen.SetLineJoin(Gdiplus::LineJoinRound);
    if (glyph == 25) {
      draw_calendar_picture(graphics, size);
    } else {
      if (glyph == 7) {
        Gdiplus::SolidBrush fill(high_contrast ? opaque(GetSysColor(COLOR_BTNFACE))
                                               : Gdiplus::Color(255, 255, 255, 255));
        graphics.FillPath(&fill, &figures.path());
      }
      if (glyph == 41) {
        for (int row = 0; row < 4; ++row) {
          const int dots = row == 1 ? 6 : 7;
          for (int i = 0; i < dots; ++i) {
            const COLORREF dot = i >= 5 && !high_contrast ? RGB(230, 30, 30) : color;
            Gdiplus::SolidBrush brush(opaque(dot));
            graphics.FillEllipse(&brush, (3.4f + 2.0f * i) * u, (7.5f + 2.5f * row) * u, 1.1f * u,
                                 1.1f * u);
          }
        }
      }
      graphics.DrawPath(&pen, &figures.path());
      if (glyph == 1) {
        Gdiplus::Pen plus(
            high_contrast ? opaque(GetSysColor(COLOR_BTNTEXT)) : Gdiplus::Color(255, 224, 166, 42),
            std::max(1.45f * u, 1.15f));
        plus.SetLineCap(Gdiplus::LineCapRound, Gdiplus::LineCapRound, Gdiplus::DashCapRound);
        graphics.DrawLine(&plus, 10 * u, 9 * u, 10 * u, 15 * u);
        graphics.DrawLine(&plus, 7 * u, 12 * u, 13 * u, 12 * u);
      }
      if (glyph == 2) draw_window_overlay(graphics, u, high_contrast);
      if (glyph == 33) draw_letters(graphics, u, high_contrast);
    }
  }
  Gdiplus::Rect whole(0, 0, size, size);
  Gdiplus::BitmapData data{};
  if (bitmap.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) !=
      Gdiplus::Ok) {
    return;
  }
  for (int y = 0; y < size; ++y) {
    memcpy(pixels + static_cast<size_t>(y) * static_cast<size_t>(size),
           static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
           static_cast<size_t>(size) * 4);
  }
  bitmap.UnlockBits(&data);
}

}  // namespace pelmora77::presentation
