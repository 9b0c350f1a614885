// Native child controls of every window: the owned-children list of an owner (so that font and
// DPI changes walk it without EnumChildWindows), the interface fonts per DPI with a graceful
// fallback where "Segoe UI" is not installed, control creation and text measuring.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace pelmora77::presentation {

bool register_owned_child(HWND owner, HWND child);
void unregister_owned_child(HWND owner, HWND child);
std::vector<HWND> owned_children(HWND window);

// The form font (10 pt by default) and the 9-point interface font for a window's DPI; shared
// and kept for the life of the process.
HFONT window_font(HWND window);
HFONT ui_font_for_window(HWND window);
HFONT get_ui_font_for_dpi(UINT dpi);

// The face used for "Segoe UI": itself when installed, else the first installed fallback.
const wchar_t* interface_font_face();

void apply_window_font(HWND window, HFONT font, bool redraw);
void apply_child_font(HWND window);
// Gives the window and, recursively, its owned children the font.
void apply_font_to_owned_tree(HWND window, HFONT font);

HWND create_native_control(DWORD ex_style, const wchar_t* class_name, const wchar_t* text,
                           DWORD style, int x, int y, int width, int height, HWND parent, HMENU id,
                           HINSTANCE instance, void* creation_parameter);

// Coordinates in 96-DPI units, scaled to the parent's DPI.
HWND create_child_control(HWND parent, const wchar_t* class_name, const wchar_t* text, DWORD style,
                          int id, int x, int y, int width, int height);

SIZE measure_text(HWND window, HFONT font, const std::wstring& text, int width, UINT format);

void install_edit_selection_behavior(HWND window);

}  // namespace pelmora77::presentation
