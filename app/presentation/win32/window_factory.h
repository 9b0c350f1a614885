// The presentation layer's centre: the window factory that marks presentation windows, the one
// message loop of a thread with dialog-style keyboard navigation, DPI of a window, and the
// small shared helpers (background brush, class name, Windows error texts).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace pelmora77::presentation {

enum WindowKind { kDialogWindow = 0, kMainWindow = 1, kContainerWindow = 2, kPopupWindow = 3 };

// Creates a window and marks it as a presentation window. The icon descriptor carries the left
// and right colour codes in its low two bytes and, in its third byte, whether it is given
// (make_semantic_icon_argument); without one, inherit_icon gives the window the parent's colour.
HWND create_window(int kind, const std::wstring& semantic_id, DWORD ex_style,
                   const wchar_t* class_name, const wchar_t* title, DWORD style, int x, int y,
                   int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                   void* creation_parameter, uint32_t icon_descriptor = 0,
                   bool inherit_icon = false);

using MessagePreFilter = bool (*)(MSG& message, void* data);

// Runs until WM_QUIT; returns its code, or -1 when GetMessageW fails.
int run_message_loop(HWND root, bool dialog_navigation, MessagePreFilter pre_filter, void* data);

HWND find_presentation_root(HWND window);

// Inactive windows (hidden workspace pages, a form's hidden layers): their layout and redraw
// are deferred until they are shown. The flag false marks the window inactive.
void set_window_inactive(HWND window, bool active);
// The window itself or its nearest WS_CHILD ancestor that is marked inactive; null when none.
HWND find_inactive_ancestor(HWND window);
bool is_layout_active(HWND window);

// GetDpiForWindow resolved at run time; 96 when unknown.
UINT window_dpi(HWND window);
int scale_for_window_dpi(HWND window, int value);
// AdjustWindowRectExForDpi where user32 has it, else AdjustWindowRectEx.
void adjust_window_rect_ex_for_dpi(RECT& rect, DWORD style, bool has_menu, DWORD ex_style,
                                   UINT dpi);

HBRUSH interface_style_background_brush();
int current_interface_style();

std::wstring window_class_name(HWND window);

}  // namespace pelmora77::presentation

namespace pelmora77 {

// The operation's text followed by " (error ", the last error in decimal and ")".
std::wstring format_last_error_text(const std::wstring& text);

}  // namespace pelmora77
