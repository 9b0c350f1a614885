// Window capture into a PNG or BMP file.
#include "app/shell/win32/window_capture.h"

#include <gdiplus.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/presentation/win32/presentation_helpers.h"
#include "platform/file_system.h"

namespace pelmora77 {
namespace {

constexpr UINT kPrintClientOnly = 1;
constexpr UINT kPrintFullContent = 2;

bool png_path(const std::u16string& path) {
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string::npos || path.size() - dot != 4) return false;
  std::u16string extension = path.substr(dot);
  for (char16_t& c : extension)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return extension == u".png";
}

bool make_parent_folder(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  if (slash == std::u16string::npos || slash == 0) return true;
  const std::u16string parent = path.substr(0, slash);
  if (parent.size() == 2 && parent[1] == u':') return true;  // a drive root
  return platform::create_folders(parent);
}

bool save_png(const std::u16string& path, int width, int height, void* pixels) {
  if (presentation::ensure_gdiplus() == 0) return false;
  Gdiplus::Bitmap bitmap(width, height, width * 4, PixelFormat32bppRGB, static_cast<BYTE*>(pixels));
  // The system's PNG encoder.
  static const CLSID kPngEncoder = {
      0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
  const std::wstring wide(path.begin(), path.end());
  return bitmap.Save(wide.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
}

bool save_bmp(const std::u16string& path, const BITMAPINFOHEADER& header, const void* pixels) {
  const DWORD pixel_bytes =
      static_cast<DWORD>(header.biWidth) * static_cast<DWORD>(-header.biHeight) * 4;
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + pixel_bytes;
  const std::wstring wide(path.begin(), path.end());
  HANDLE out = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(out, &file, sizeof(file), &written, nullptr) && written == sizeof(file);
  ok =
      ok && WriteFile(out, &header, sizeof(header), &written, nullptr) && written == sizeof(header);
  ok = ok && WriteFile(out, pixels, pixel_bytes, &written, nullptr) && written == pixel_bytes;
  ok = CloseHandle(out) && ok;
  return ok;
}

}  // namespace

bool capture_window_image(HWND window, CaptureArea area, const std::u16string& path) {
  if (window == nullptr || !IsWindow(window)) return false;
  const bool whole = area == CaptureArea::whole_window;
  RECT rect{};
  if (whole ? !GetWindowRect(window, &rect) : !GetClientRect(window, &rect)) return false;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width < 1 || height < 1) return false;
  if (!make_parent_folder(path)) return false;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC source = whole ? GetDC(nullptr) : GetDC(window);
  if (source == nullptr) return false;
  HDC memory = CreateCompatibleDC(source);
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  bool saved = false;
  if (memory != nullptr && bitmap != nullptr && pixels != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (!PrintWindow(window, memory, whole ? kPrintFullContent : kPrintClientOnly)) {
      BitBlt(memory, 0, 0, width, height, source, whole ? rect.left : 0, whole ? rect.top : 0,
             SRCCOPY);
    }
    GdiFlush();
    saved = png_path(path) ? save_png(path, width, height, pixels)
                           : save_bmp(path, info.bmiHeader, pixels);
    SelectObject(memory, old);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memory != nullptr) DeleteDC(memory);
  ReleaseDC(whole ? nullptr : window, source);
  return saved;
}

}  // namespace pelmora77
