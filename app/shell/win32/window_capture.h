// Capturing a window into an image file for the runtime API: the whole window or its client area
// as a 32-bit picture, saved as PNG (GDI+) when the path ends in ".png", as BMP otherwise.
//
// Promises: false, with no file written, for a window of zero width or height; the parent folders
// of the path are made when missing; every bitmap and device context is released.
#pragma once

#include <windows.h>

#include <string>

namespace pelmora77 {

enum class CaptureArea { whole_window, client_area };

bool capture_window_image(HWND window, CaptureArea area, const std::u16string& path);

}  // namespace pelmora77
