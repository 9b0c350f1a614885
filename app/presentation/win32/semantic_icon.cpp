// Semantic icons on windows: the descriptor and both icon handles live in window properties.
#include "app/presentation/win32/semantic_icon.h"

#include <algorithm>
#include <vector>

namespace pelmora77::presentation {
namespace {

constexpr wchar_t kDescriptorProperty[] = L"Pelmora77.Presentation.SemanticIconDescriptor";
constexpr wchar_t kSmallProperty[] = L"Pelmora77.Presentation.SemanticIconSmall";
constexpr wchar_t kBigProperty[] = L"Pelmora77.Presentation.SemanticIconBig";

// Reads a bitmap as top-down 32-bit pixels; false when fewer rows than the height were read.
bool read_colour_pixels(HBITMAP bitmap, int width, int height, std::vector<uint32_t>& pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  pixels.assign(static_cast<size_t>(width) * height, 0);
  HDC dc = GetDC(nullptr);
  const int rows = dc != nullptr ? GetDIBits(dc, bitmap, 0, static_cast<UINT>(height),
                                             pixels.data(), &info, DIB_RGB_COLORS)
                                 : 0;
  if (dc != nullptr) ReleaseDC(nullptr, dc);
  return rows >= height;
}

// Alpha from the 1-bit mask: transparent where the mask bit is set.
bool alpha_from_mask(HBITMAP mask, int width, int height, std::vector<uint32_t>& pixels) {
  const int stride = ((width + 31) / 32) * 4;
  std::vector<uint8_t> bits(static_cast<size_t>(stride) * height);
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = -height;
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.header.biCompression = BI_RGB;
  HDC dc = GetDC(nullptr);
  const int rows = dc != nullptr ? GetDIBits(dc, mask, 0, static_cast<UINT>(height), bits.data(),
                                             reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS)
                                 : 0;
  if (dc != nullptr) ReleaseDC(nullptr, dc);
  if (rows < height) return false;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool transparent = (bits[static_cast<size_t>(y) * stride + x / 8] >> (7 - x % 8)) & 1;
      uint32_t& pixel = pixels[static_cast<size_t>(y) * width + x];
      pixel = (pixel & 0x00FFFFFFu) | (transparent ? 0u : 0xFF000000u);
    }
  }
  return true;
}

HICON make_icon(const std::vector<uint32_t>& pixels, int width, int height, HBITMAP mask) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = width;
  header.bV5Height = -height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC dc = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  if (dc != nullptr) ReleaseDC(nullptr, dc);
  if (colour == nullptr || bits == nullptr) {
    if (colour != nullptr) DeleteObject(colour);
    return nullptr;
  }
  std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(bits));
  ICONINFO icon{};
  icon.fIcon = TRUE;
  icon.hbmMask = mask;
  icon.hbmColor = colour;
  HICON result = CreateIconIndirect(&icon);
  DeleteObject(colour);
  return result;
}

}  // namespace

HICON build_semantic_icon(SemanticIconDescriptor descriptor, int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  HICON source = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101),
                                               IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
  if (source == nullptr) return nullptr;
  ICONINFO info{};
  const bool have_info = GetIconInfo(source, &info) != FALSE;
  DestroyIcon(source);
  if (!have_info) return nullptr;
  HICON result = nullptr;
  HBITMAP mask =
      static_cast<HBITMAP>(CopyImage(info.hbmMask, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  std::vector<uint32_t> pixels;
  if (mask != nullptr && info.hbmColor != nullptr &&
      read_colour_pixels(info.hbmColor, width, height, pixels)) {
    const bool any_alpha =
        std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) != 0; });
    if (any_alpha || alpha_from_mask(info.hbmMask, width, height, pixels)) {
      recolour_semantic_icon(pixels, width, height, descriptor);
      result = make_icon(pixels, width, height, mask);
    }
  }
  if (mask != nullptr) DeleteObject(mask);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  return result;
}

std::optional<SemanticIconDescriptor> semantic_icon_descriptor(HWND window) {
  if (window == nullptr || !IsWindow(window)) return std::nullopt;
  return decode_semantic_icon_descriptor(
      reinterpret_cast<uintptr_t>(GetPropW(window, kDescriptorProperty)));
}

bool set_semantic_icon(HWND window, SemanticIconDescriptor descriptor) {
  if (window == nullptr || !IsWindow(window)) return false;
  if (const auto existing = semantic_icon_descriptor(window)) return *existing == descriptor;
  if (!SetPropW(window, kDescriptorProperty,
                reinterpret_cast<HANDLE>(encode_semantic_icon_descriptor(descriptor)))) {
    return false;
  }
  HICON small_icon =
      build_semantic_icon(descriptor, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  HICON big_icon =
      build_semantic_icon(descriptor, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  if (small_icon == nullptr || big_icon == nullptr) {
    if (small_icon != nullptr) DestroyIcon(small_icon);
    if (big_icon != nullptr) DestroyIcon(big_icon);
    RemovePropW(window, kDescriptorProperty);
    return false;
  }
  SetPropW(window, kSmallProperty, small_icon);
  SetPropW(window, kBigProperty, big_icon);
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon));
  return true;
}

void inherit_semantic_icon(HWND window, HWND owner) {
  const auto from_owner = semantic_icon_descriptor(owner);
  const uint8_t colour = from_owner ? from_owner->left : 7;
  set_semantic_icon(window, SemanticIconDescriptor{colour, colour});
}

void clear_semantic_icon(HWND window) {
  if (window == nullptr || !IsWindow(window)) return;
  auto small_icon = static_cast<HICON>(RemovePropW(window, kSmallProperty));
  auto big_icon = static_cast<HICON>(RemovePropW(window, kBigProperty));
  RemovePropW(window, kDescriptorProperty);
  SendMessageW(window, WM_SETICON, ICON_SMALL, 0);
  SendMessageW(window, WM_SETICON, ICON_BIG, 0);
  if (small_icon != nullptr) DestroyIcon(small_icon);
  if (big_icon != nullptr && big_icon != small_icon) DestroyIcon(big_icon);
}

}  // namespace pelmora77::presentation
