// The loading splash's painter: the static layers are drawn once, the status strip when its
// text changes, and each frame only composes them with the moving parts (the shimmer across the
// card, the point running round the star and the strip's sweep).
#include "app/launcher/splash/win32/loading_splash_renderer.h"

#include <objidl.h>
// objidl.h first: the GDI+ headers need its property types under WIN32_LEAN_AND_MEAN.
#include <gdiplus.h>

#include <algorithm>
#include <cmath>

#include "app/launcher/splash/splash_star_path.h"

namespace pelmora77 {

namespace G = Gdiplus;

namespace {

constexpr G::ARGB kTextColour = 0xFF528FB5;
constexpr wchar_t kTitle[] = L"Открытие информационной базы";
constexpr wchar_t kVersion[] = L"0.17.0";
constexpr wchar_t kEmptyStatus[] = L"Инициализация…";
constexpr int kStride = kSplashWidth * 4;
// Where the parts sit on the card.
constexpr float kStarBox = 120.0f;
constexpr float kStarLeft = (kSplashWidth - kStarBox) / 2;
constexpr float kStarTop = 48.0f;
constexpr float kTitleTop = 196.0f;
constexpr float kStripTop = 300.0f;
constexpr float kStripWidth = 300.0f;
constexpr float kVersionTop = 360.0f;

G::Color argb(G::ARGB value) { return G::Color(value); }

// The generic typographic format, made afresh: the system's shared one is cached by the
// headers past the GDI+ session that made it, and each splash thread has a session of its own.
std::unique_ptr<G::StringFormat> typographic_format() {
  auto format =
      std::make_unique<G::StringFormat>(G::StringFormatFlagsNoFitBlackBox |
                                        G::StringFormatFlagsLineLimit | G::StringFormatFlagsNoClip);
  format->SetTrimming(G::StringTrimmingNone);
  return format;
}

std::unique_ptr<G::LinearGradientBrush> gradient(G::PointF from, G::PointF to,
                                                 std::initializer_list<G::ARGB> colours,
                                                 std::initializer_list<G::REAL> positions) {
  auto brush = std::make_unique<G::LinearGradientBrush>(from, to, argb(*colours.begin()),
                                                        argb(*(colours.end() - 1)));
  std::vector<G::Color> preset;
  for (const G::ARGB colour : colours) preset.push_back(argb(colour));
  std::vector<G::REAL> blend(positions);
  brush->SetInterpolationColors(preset.data(), blend.data(), static_cast<INT>(preset.size()));
  return brush;
}

// A centred text in a bitmap of its own size.
std::unique_ptr<G::Bitmap> render_text(const wchar_t* text, const G::Font& font,
                                       const G::StringFormat& format, const G::Brush& brush) {
  G::RectF bounds;
  {
    G::Bitmap probe(1, 1, PixelFormat32bppPARGB);
    G::Graphics measure(&probe);
    measure.MeasureString(text, -1, &font, G::PointF(0, 0), &format, &bounds);
  }
  const INT width = static_cast<INT>(std::ceil(bounds.Width)) + 4;
  const INT height = static_cast<INT>(std::ceil(bounds.Height)) + 2;
  auto bitmap = std::make_unique<G::Bitmap>(width, height, PixelFormat32bppPARGB);
  G::Graphics graphics(bitmap.get());
  graphics.Clear(G::Color(0, 0, 0, 0));
  graphics.SetTextRenderingHint(G::TextRenderingHintAntiAliasGridFit);
  graphics.DrawString(text, -1, &font,
                      G::RectF(0, 0, static_cast<G::REAL>(width), static_cast<G::REAL>(height)),
                      &format, &brush);
  return bitmap;
}

std::unique_ptr<G::Bitmap> wrap_pixels(std::vector<uint32_t>& pixels) {
  pixels.assign(static_cast<size_t>(kSplashWidth) * kSplashHeight, 0);
  return std::make_unique<G::Bitmap>(kSplashWidth, kSplashHeight, kStride, PixelFormat32bppARGB,
                                     reinterpret_cast<BYTE*>(pixels.data()));
}

}  // namespace

LoadingSplashRenderer::LoadingSplashRenderer() {
  layer_a_ = wrap_pixels(layer_a_pixels_);
  layer_b_ = wrap_pixels(layer_b_pixels_);
  // The first installed of a few sans-serif families; the system's generic family is not used,
  // since its cached object would outlive the splash thread's GDI+ session.
  for (const wchar_t* name :
       {L"Segoe UI", L"Tahoma", L"Arial", L"Liberation Sans", L"DejaVu Sans"}) {
    family_ = std::make_unique<G::FontFamily>(name);
    if (family_->IsAvailable()) break;
  }
  title_font_ = std::make_unique<G::Font>(family_.get(), 15.0f, G::FontStyleBold, G::UnitPixel);
  status_font_ = std::make_unique<G::Font>(family_.get(), 8.5f, G::FontStyleBold, G::UnitPixel);
  build_card_outline();

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kSplashWidth;
  info.bmiHeader.biHeight = -kSplashHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  frame_dc_ = CreateCompatibleDC(nullptr);
  if (frame_dc_ != nullptr)
    frame_dib_ = CreateDIBSection(frame_dc_, &info, DIB_RGB_COLORS, &frame_bits_, nullptr, 0);
  if (frame_dib_ != nullptr) {
    previous_dib_ = SelectObject(frame_dc_, frame_dib_);
    frame_ = std::make_unique<G::Bitmap>(kSplashWidth, kSplashHeight, kStride,
                                         PixelFormat32bppPARGB, static_cast<BYTE*>(frame_bits_));
  }
  if (ready()) prepare_splash_decoration();
}

LoadingSplashRenderer::~LoadingSplashRenderer() {
  frame_.reset();
  if (frame_dc_ != nullptr && previous_dib_ != nullptr) SelectObject(frame_dc_, previous_dib_);
  if (frame_dib_ != nullptr) DeleteObject(frame_dib_);
  if (frame_dc_ != nullptr) DeleteDC(frame_dc_);
}

bool LoadingSplashRenderer::ready() const {
  const auto ok = [](const auto& object) {
    return object != nullptr && object->GetLastStatus() == G::Ok;
  };
  return frame_dc_ != nullptr && frame_bits_ != nullptr && ok(frame_) && ok(layer_a_) &&
         ok(layer_b_) && ok(outline_) && ok(title_font_) && ok(status_font_);
}

// A card with rounded corners and a small notch-free edge: the outline every layer is clipped to.
void LoadingSplashRenderer::build_card_outline() {
  outline_ = std::make_unique<G::GraphicsPath>();
  constexpr G::REAL left = 14, top = 14, right = kSplashWidth - 14, bottom = kSplashHeight - 14;
  constexpr G::REAL d = 56;  // corner diameter
  outline_->AddArc(left, top, d, d, 180, 90);
  outline_->AddArc(right - d, top, d, d, 270, 90);
  outline_->AddArc(right - d, bottom - d, d, d, 0, 90);
  outline_->AddArc(left, bottom - d, d, d, 90, 90);
  outline_->CloseFigure();
}

void LoadingSplashRenderer::prepare_splash_decoration() {
  {
    G::Graphics a(layer_a_.get());
    a.Clear(G::Color(0, 0, 0, 0));
    a.SetSmoothingMode(G::SmoothingModeAntiAlias);
    a.SetTextRenderingHint(G::TextRenderingHintAntiAliasGridFit);
    a.SetClip(outline_.get());
    const auto face =
        gradient({55, 45}, {330, 380},
                 {0xFFBEDCE6, 0xFFF3F6F5, 0xFFE8E7F3, 0xFFF7EDF0, 0xFFE4F0F3, 0xFFBFDBE7},
                 {0.0f, 0.23f, 0.43f, 0.61f, 0.79f, 1.0f});
    a.FillPath(face.get(), outline_.get());
    const auto edge = gradient({0, 0}, {kSplashWidth, kSplashHeight},
                               {0xFF95BED0, 0xFFC6B6DE, 0xFF8ABDD2}, {0.0f, 0.48f, 1.0f});
    G::Pen edge_pen(edge.get(), 2.9f);
    a.DrawPath(&edge_pen, outline_.get());
  }

  G::SolidBrush text_brush(argb(kTextColour));
  version_font_ = std::make_unique<G::Font>(family_.get(), 8.0f, G::FontStyleBold, G::UnitPixel);
  std::unique_ptr<G::StringFormat> format = typographic_format();
  format->SetAlignment(G::StringAlignmentCenter);
  format->SetFormatFlags(format->GetFormatFlags() | G::StringFormatFlagsNoWrap);
  title_bitmap_ = render_text(kTitle, *title_font_, *format, text_brush);
  version_bitmap_ = render_text(kVersion, *version_font_, *format, text_brush);

  shimmer_ = gradient({0, 0}, {180, 0},
                      {0x0064CCE7, 0x6064CCE7, 0x80C5AAE6, 0xA0FFFBF3, 0x6CEDB8D3, 0x00EDB8D3},
                      {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f});

  G::Graphics b(layer_b_.get());
  b.Clear(G::Color(0, 0, 0, 0));
  b.SetSmoothingMode(G::SmoothingModeAntiAlias);
  b.SetClip(outline_.get());
  auto glow = gradient({0, 0}, {72, 50}, {0xFF59BDDB, 0xFFF4FDFF, 0xFFB397E2, 0xFFE9A9D0},
                       {0.0f, 0.35f, 0.62f, 1.0f});
  glow->SetWrapMode(G::WrapModeTileFlipXY);
  G::Pen glow_pen(glow.get(), 5.3f);
  b.DrawPath(&glow_pen, outline_.get());
}

void LoadingSplashRenderer::prepare_splash_status_strip(const std::wstring& status) {
  if (status_font_ == nullptr) return;
  if (status == status_ && status_bitmap_ != nullptr) return;
  status_ = status;
  const std::wstring shown = status.empty() ? std::wstring(kEmptyStatus) : status;
  const std::unique_ptr<G::StringFormat> format = typographic_format();
  G::RectF bounds;
  {
    G::Bitmap probe(1, 1, PixelFormat32bppPARGB);
    G::Graphics measure(&probe);
    measure.MeasureString(shown.c_str(), static_cast<INT>(shown.size()), status_font_.get(),
                          G::PointF(0, 0), format.get(), &bounds);
  }
  status_width_ = std::max(bounds.Width, 1.0f);
  status_bitmap_ = std::make_unique<G::Bitmap>(static_cast<INT>(std::ceil(status_width_)) + 4, 16,
                                               PixelFormat32bppPARGB);
  {
    G::Graphics graphics(status_bitmap_.get());
    graphics.Clear(G::Color(0, 0, 0, 0));
    graphics.SetTextRenderingHint(G::TextRenderingHintAntiAliasGridFit);
    G::SolidBrush brush(argb(kTextColour));
    graphics.DrawString(shown.c_str(), static_cast<INT>(shown.size()), status_font_.get(),
                        G::PointF(0, -1), format.get(), &brush);
  }
  double start = 0;
  for (int i = 0; i < kSplashPhaseCount; ++i) {
    const int phase = kSplashPhaseCount - i;
    const double length = (phase_widths_[phase - 1] + status_width_) / speed_;
    timeline_[i] = {phase, tick_, start, start + length};
    start += length;
  }
  timeline_end_ = start;
}

void LoadingSplashRenderer::render(const std::wstring& status, double elapsed_seconds) {
  if (!ready()) return;
  ++tick_;
  prepare_splash_status_strip(status);
  G::Graphics frame(frame_.get());
  frame.Clear(G::Color(0, 0, 0, 0));
  frame.SetSmoothingMode(G::SmoothingModeAntiAlias);
  frame.DrawImage(layer_a_.get(), 0, 0, kSplashWidth, kSplashHeight);

  // The shimmer crosses the card once every (420 + 180) / speed seconds.
  frame.SetClip(outline_.get());
  const double travel = kSplashWidth + 180.0;
  const auto offset = static_cast<G::REAL>(std::fmod(elapsed_seconds * speed_, travel) - 180.0);
  frame.TranslateTransform(offset, 0);
  frame.FillRectangle(shimmer_.get(), G::RectF(0, 0, 180, kSplashHeight));
  frame.ResetTransform();
  frame.ResetClip();

  // The star and the point running round it.
  const G::REAL star_scale = kStarBox / 400.0f;
  G::PointF star[kStarVertexCount];
  for (int i = 0; i < kStarVertexCount; ++i)
    star[i] = {kStarLeft + kStarVertices[i].x * star_scale,
               kStarTop + kStarVertices[i].y * star_scale};
  G::Pen star_pen(argb(0xFF8ABDD2), 1.6f);
  frame.DrawPolygon(&star_pen, star, kStarVertexCount);
  const StarPoint moving = star_path_point(elapsed_seconds);
  const G::REAL x = kStarLeft + moving.x * star_scale, y = kStarTop + moving.y * star_scale;
  G::SolidBrush halo(argb(0x60B397E2)), dot(argb(0xFF59BDDB));
  frame.FillEllipse(&halo, x - 7, y - 7, 14.0f, 14.0f);
  frame.FillEllipse(&dot, x - 3, y - 3, 6.0f, 6.0f);

  const auto centred = [&](G::Bitmap* bitmap, G::REAL top) {
    if (bitmap == nullptr) return;
    const auto width = static_cast<G::REAL>(bitmap->GetWidth());
    frame.DrawImage(bitmap, (kSplashWidth - width) / 2, top);
  };
  centred(title_bitmap_.get(), kTitleTop);
  centred(version_bitmap_.get(), kVersionTop);

  // The status strip: the text, cut to the strip, and a sweep that walks the phases.
  const G::REAL strip_left = (kSplashWidth - kStripWidth) / 2;
  frame.SetClip(G::RectF(strip_left, kStripTop, kStripWidth, 22));
  if (status_bitmap_ != nullptr) {
    const G::REAL width = std::min<G::REAL>(status_bitmap_->GetWidth(), kStripWidth);
    frame.DrawImage(status_bitmap_.get(), (kSplashWidth - width) / 2, kStripTop);
  }
  if (timeline_end_ > 0) {
    const double now = std::fmod(elapsed_seconds, timeline_end_);
    for (const SplashPhaseEntry& entry : timeline_) {
      if (now < entry.start || now >= entry.end) continue;
      const double share = (now - entry.start) / (entry.end - entry.start);
      const G::REAL width = phase_widths_[entry.phase - 1];
      const auto left = static_cast<G::REAL>(strip_left - width + share * (kStripWidth + width));
      G::SolidBrush sweep(argb(0xA064CCE7));
      frame.FillRectangle(&sweep, G::RectF(left, kStripTop + 18, width, 2));
    }
  }
  frame.ResetClip();
  frame.DrawImage(layer_b_.get(), 0, 0, kSplashWidth, kSplashHeight);
  GdiFlush();
}

}  // namespace pelmora77
