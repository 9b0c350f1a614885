// Native child controls of every window: the owned-children list of an owner (so that font and
// DPI changes walk it without EnumChildWindows), the interface fonts per DPI with a graceful
// fallback where "Segoe UI" is not installed, control creation and text measuring.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora77::presentation {

bool register_owned_child(HWND owner, HWND child);
void unregister_owned_child(HWND owner, HWND child);
std::vector<HWND> owned_children(HWND window);

// Gives the window and, recursively, its owned children the font they should have.
void refresh_owned_tree_fonts(HWND window);

// While a scope is installed on a window, the window's new child controls take the scope's
// font (and WS_CLIPSIBLINGS). Nested scopes on one window restore each other in reverse order.
class ChildFontScope {
 public:
  ChildFontScope(HWND window, HFONT font);
  ~ChildFontScope();
  ChildFontScope(const ChildFontScope&) = delete;
  ChildFontScope& operator=(const ChildFontScope&) = delete;
  HFONT font() const { return font_; }

 private:
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  void* previous_ = nullptr;
  bool installed_ = false;
};

// The open child-font scope of a window; null when none.
const ChildFontScope* child_font_scope(HWND window);

// The fixed palette and spacing of built-in windows; lengths at 96 DPI.
struct Theme {
  COLORREF background;
  COLORREF text;
  int margin;
  int button_height;
  int button_width;
  int edit_height;
};
const Theme& theme();

// Metrics of one window at its DPI (at least 96): the form font, its text metrics and the
// spacing values scaled from 96 DPI; control and row heights fit the font.
struct WindowMetrics {
  UINT dpi = 96;
  HFONT font = nullptr;
  TEXTMETRICW text_metrics{};
  int margin = 16;
  int small_gap = 4;
  int gap = 8;
  int large_gap = 12;
  int edit_height = 26;
  int button_height = 28;
  int button_width = 78;
  int row_height = 20;
  int content_width = 420;
};
WindowMetrics window_font_metrics(HWND window);

// max(the height scaled to the window's DPI, the font's height + 2 small gaps).
int scaled_control_height(HWND window, int height);

// Lays push buttons out right to left from the right edge (less the margin), each at least the
// button width and wide enough for its text; the first of the list ends up leftmost.
void layout_button_row(HWND owner, const std::vector<HWND>& buttons, int top, int right);

// True when first - second leaves room for two text lines of the font (DEFAULT_GUI_FONT when
// null) on the screen.
bool fits_two_text_lines(HFONT font, int first_height, int second_height);

// Observes the spans of native-control creation ("native-control.create-window", ".track",
// ".font", ".accessibility") on the calling thread; the start-up timing trace installs one.
using NativeControlSpanObserver = void (*)(const char* span, uint64_t microseconds, void* data);
void set_native_control_span_observer(NativeControlSpanObserver observer, void* data);

// Offered every new native control: UI Automation for report-style list views attaches here.
using AccessibilityAttacher = void (*)(HWND control);
void set_table_accessibility_attacher(AccessibilityAttacher attacher);
void attach_table_accessibility(HWND control);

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

// Creates a control; a child registers with its parent and takes the child font. Pixels.
HWND create_native_control(DWORD ex_style, const wchar_t* class_name, const wchar_t* text,
                           DWORD style, int x, int y, int width, int height, HWND parent, HMENU id,
                           HINSTANCE instance, void* creation_parameter);

HWND create_plain_native_control(const wchar_t* class_name, const wchar_t* text, DWORD style, int x,
                                 int y, int width, int height, HWND parent, HMENU id,
                                 HINSTANCE instance, void* creation_parameter);

// Coordinates in 96-DPI units, scaled to the parent's DPI.
HWND create_child_control(HWND parent, const wchar_t* class_name, const wchar_t* text, DWORD style,
                          int id, int x, int y, int width, int height);

SIZE measure_text(HWND window, HFONT font, const std::wstring& text, int width, UINT format);

void install_edit_selection_behavior(HWND window);

}  // namespace pelmora77::presentation
