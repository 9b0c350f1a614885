// Building the command image lists from the picture resources and the fallback painters, and
// the process-wide toolbar image cache.
#include "app/presentation/win32/command_image_list.h"

#include <gdiplus.h>
#include <objidl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "app/presentation/command_glyphs.h"
#include "app/presentation/win32/presentation_helpers.h"

namespace pelmora77::presentation {
namespace {

constexpr uint32_t kMagentaKey = 0x00FF00FFu;  // B 255, G 0, R 255, A 0

struct Dib {
  HBITMAP bitmap = nullptr;
  uint32_t* pixels = nullptr;
};

Dib create_dib(int n) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = n;
  info.bmiHeader.biHeight = -n;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  if (bitmap == nullptr || bits == nullptr) return {};
  auto* pixels = static_cast<uint32_t*>(bits);
  std::fill(pixels, pixels + static_cast<size_t>(n) * static_cast<size_t>(n), 0u);
  return {bitmap, pixels};
}

// Decodes the glyph's PNG picture from the program's resources; null when there is none.
std::unique_ptr<Gdiplus::Bitmap> load_picture(uint16_t resource) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resource), MAKEINTRESOURCEW(10));
  if (found == nullptr) return nullptr;
  const DWORD size = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr || size == 0) return nullptr;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (copy == nullptr) return nullptr;
  void* target = GlobalLock(copy);
  if (target == nullptr) {
    GlobalFree(copy);
    return nullptr;
  }
  memcpy(target, data, size);
  GlobalUnlock(copy);
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(copy, TRUE, &stream) != S_OK) {
    GlobalFree(copy);
    return nullptr;
  }
  std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromStream(stream));
  stream->Release();
  if (picture == nullptr || picture->GetLastStatus() != Gdiplus::Ok || picture->GetWidth() == 0 ||
      picture->GetHeight() == 0) {
    return nullptr;
  }
  return picture;
}

// The opaque box of a decoded picture.
std::optional<PixelRect> picture_box(Gdiplus::Bitmap& picture) {
  const auto width = static_cast<INT>(picture.GetWidth());
  const auto height = static_cast<INT>(picture.GetHeight());
  Gdiplus::Rect whole(0, 0, width, height);
  Gdiplus::BitmapData data{};
  if (picture.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) !=
      Gdiplus::Ok) {
    return std::nullopt;
  }
  const auto box =
      opaque_bounds(static_cast<const uint32_t*>(data.Scan0), width, height, data.Stride / 4);
  picture.UnlockBits(&data);
  return box;
}

// Draws the glyph's picture into the n x n pixels; false when the picture cannot be used.
bool draw_picture(uint8_t glyph, int n, uint32_t* pixels) {
  const uint16_t resource = glyph_resource_id(glyph);
  if (resource == 0) return false;
  std::unique_ptr<Gdiplus::Bitmap> picture = load_picture(resource);
  if (picture == nullptr) return false;
  PixelRect source{0, 0, static_cast<int32_t>(picture->GetWidth()),
                   static_cast<int32_t>(picture->GetHeight())};
  if (!glyph_uses_whole_picture(glyph)) {
    const std::optional<PixelRect> box = picture_box(*picture);
    if (!box) return false;
    source = *box;
  }
  Gdiplus::Bitmap canvas(n, n, PixelFormat32bppPARGB);
  {
    Gdiplus::Graphics graphics(&canvas);
    graphics.Clear(Gdiplus::Color(0, 0, 0, 0));
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
    const PixelRect place = glyph_placement(source.width, source.height, n);
    graphics.DrawImage(picture.get(), Gdiplus::Rect(place.x, place.y, place.width, place.height),
                       source.x, source.y, source.width, source.height, Gdiplus::UnitPixel);
  }
  Gdiplus::Rect whole(0, 0, n, n);
  Gdiplus::BitmapData data{};
  if (canvas.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) !=
      Gdiplus::Ok) {
    return false;
  }
  for (int y = 0; y < n; ++y) {
    memcpy(pixels + static_cast<size_t>(y) * static_cast<size_t>(n),
           static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
           static_cast<size_t>(n) * 4);
  }
  canvas.UnlockBits(&data);
  if (glyph == 12) {
    for (int i = 0; i < n * n; ++i) pixels[i] = recolour_to_orange(pixels[i]);
  }
  return true;
}

void gray(uint32_t* pixels, int n) {
  for (int i = 0; i < n * n; ++i) pixels[i] = gray_disabled_pixel(pixels[i]);
}

COLORREF glyph_color(uint8_t glyph, bool high_contrast) {
  return high_contrast ? GetSysColor(COLOR_BTNTEXT) : command_glyph_color(glyph);
}

}  // namespace

bool high_contrast_on() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof(contrast);
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

void draw_line_art_glyph(HDC dc, uint8_t glyph, int size, COLORREF color) {
  const LineArtMetrics k = line_art_metrics(size);
  const int m = k.m, h = k.h, f = k.f, u = k.u;
  HPEN pen = CreatePen(PS_SOLID, k.pen, color);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  auto line = [dc](int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
  };
  switch (glyph) {
    case 4:
      Rectangle(dc, m + u, m, f, f - u);
      Rectangle(dc, m, m + u, f - u, f);
      break;
    case 9:
      Ellipse(dc, m, m, f - u, f - u);
      line(f - 2 * u, f - 2 * u, f, f);
      break;
    case 11:
      Rectangle(dc, m, m, f, f);
      Rectangle(dc, h - u, m, h + u, h - u);
      Rectangle(dc, h - u, h + u, h + u, f);
      break;
    case 12:
      // The orange variant has no figures of its own: glyph 11's picture in its colour.
      Rectangle(dc, m, m, f, f);
      Rectangle(dc, h - u, m, h + u, h - u);
      Rectangle(dc, h - u, h + u, h + u, f);
      break;
    case 16:
      line(m, m, f, f);
      line(f, m, m, f);
      break;
    case 17:
      Ellipse(dc, m, m, f, f);
      line(h, m + u, h, f - u);
      line(m + u, h, f - u, h);
      break;
    case 18:
      line(h, m, m, f - u);
      line(h, m, f, f - u);
      line(h, m + u, h, f);
      break;
    case 19:
      line(h, f, m, m + u);
      line(h, f, f, m + u);
      line(h, f - u, h, m);
      break;
    case 21: {
      const int a = u / 2;
      Ellipse(dc, m, h - a, m + u, h + a);
      Ellipse(dc, h - a, h - a, h + a, h + a);
      Ellipse(dc, f - u, h - a, f, h + a);
      break;
    }
    case 22:
      Rectangle(dc, m + u, m + u, f - u, f - u);
      line(h, m, h, m + u);
      line(h, f - u, h, f);
      line(m, h, m + u, h);
      line(f - u, h, f, h);
      break;
    case 23:
      Ellipse(dc, m, m, f, f);
      line(h, h, h, m + u);
      line(h, h, f - u, h + u);
      break;
    case 24: {
      line(h, m, h, f - u);
      line(m + u, m + u, f - u, m + u);
      const POINT points[] = {{m, f}, {h, f - u}, {f, f}};
      Polyline(dc, points, 3);
      break;
    }
    default:
      break;
  }
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

HIMAGELIST build_command_image_list(bool large, int dpi, int size, bool disabled) {
  const int n = size > 0 ? size : toolbar_metrics(large, dpi).image_size;
  HIMAGELIST list = ImageList_Create(n, n, ILC_COLOR32 | ILC_MASK, kCommandGlyphCount, 0);
  if (list == nullptr) return nullptr;
  const bool contrast = high_contrast_on();
  const bool pictures = !contrast && ensure_gdiplus() != 0;
  for (int i = 0; i < kCommandGlyphCount; ++i) {
    const auto glyph = static_cast<uint8_t>(i);
    Dib dib = create_dib(n);
    if (dib.bitmap == nullptr) {
      ImageList_Destroy(list);
      return nullptr;
    }
    const bool grayed = disabled || glyph == 35;
    if (pictures && draw_picture(glyph, n, dib.pixels)) {
      if (grayed) gray(dib.pixels, n);
      ImageList_Add(list, dib.bitmap, nullptr);
    } else if (glyph_fallback_painter(glyph) == GlyphPainter::vector) {
      draw_command_glyph(dib.pixels, glyph, n, glyph_color(glyph, contrast), contrast);
      if (grayed) gray(dib.pixels, n);
      ImageList_Add(list, dib.bitmap, nullptr);
    } else {
      std::fill(dib.pixels, dib.pixels + static_cast<size_t>(n) * static_cast<size_t>(n),
                kMagentaKey);
      HDC dc = CreateCompatibleDC(nullptr);
      if (dc != nullptr) {
        HGDIOBJ old = SelectObject(dc, dib.bitmap);
        SetBkMode(dc, TRANSPARENT);
        draw_line_art_glyph(dc, glyph, n, glyph_color(glyph, contrast));
        GdiFlush();
        SelectObject(dc, old);
        DeleteDC(dc);
      }
      for (int p = 0; p < n * n; ++p) {
        if ((dib.pixels[p] & 0x00FFFFFFu) != (kMagentaKey & 0x00FFFFFFu))
          dib.pixels[p] |= 0xFF000000u;
      }
      if (disabled) gray(dib.pixels, n);
      ImageList_AddMasked(list, dib.bitmap, RGB(255, 0, 255));
    }
    DeleteObject(dib.bitmap);
  }
  return list;
}

HIMAGELIST toolbar_image_set(int interface_style, int dpi, int icon_size, int variant) {
  using Key = std::tuple<int, int, int, int, bool>;
  static std::mutex mutex;
  static std::map<Key, HIMAGELIST> cache;
  const bool contrast = high_contrast_on();
  const Key key{interface_style, dpi, icon_size, variant, contrast};
  std::lock_guard lock(mutex);
  const auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  HIMAGELIST list = build_command_image_list(interface_style != 0, dpi, icon_size, variant == 1);
  if (list != nullptr) cache.emplace(key, list);
  return list;
}

}  // namespace pelmora77::presentation
