// The validator's decoders on Windows: the screen device context builds device-dependent
// bitmaps, and the icon and metafile functions build the other kinds; each object is destroyed
// at once.
#include "metadata/materializer/pictures/picture_decoders.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace pelmora77::configuration_materializer {

bool platform_builds_bitmap(std::span<const uint8_t> file, uint32_t pixel_offset) {
  // The headers start at byte 14, which is not aligned for the structures; a copy is.
  // The copy is never shorter than an info header with a full 256-entry colour table, so the
  // decoder reads no further than the copy even when the file packs its palette short.
  const size_t header_bytes = pixel_offset - 14;
  std::vector<uint32_t> header((std::max<size_t>(header_bytes, 40 + 256 * 4) + 3) / 4, 0);
  std::memcpy(header.data(), file.data() + 14, header_bytes);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(header.data());
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  HBITMAP bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, file.data() + pixel_offset,
                                  info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (bitmap == nullptr) return false;
  DeleteObject(bitmap);
  return true;
}

bool platform_builds_icon(std::span<const uint8_t> image) {
  std::vector<BYTE> copy(image.begin(), image.end());
  HICON icon = CreateIconFromResourceEx(copy.data(), static_cast<DWORD>(copy.size()), TRUE,
                                        0x00030000, 0, 0, LR_DEFAULTCOLOR);
  if (icon == nullptr) return false;
  DestroyIcon(icon);
  return true;
}

bool platform_builds_metafile(std::span<const uint8_t> metafile) {
  HMETAFILE handle = SetMetaFileBitsEx(static_cast<UINT>(metafile.size()), metafile.data());
  if (handle == nullptr) return false;
  DeleteMetaFile(handle);
  return true;
}

bool platform_builds_enhanced_metafile(std::span<const uint8_t> metafile) {
  HENHMETAFILE handle = SetEnhMetaFileBits(static_cast<UINT>(metafile.size()), metafile.data());
  if (handle == nullptr) return false;
  DeleteEnhMetaFile(handle);
  return true;
}

}  // namespace pelmora77::configuration_materializer
