#include "app/presentation/win32/native_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "app/presentation/form_font_size.h"
#include "app/presentation/win32/window_factory.h"

namespace pelmora77::presentation {
namespace {

constexpr wchar_t kOwnedChildrenProperty[] = L"Pelmora77.Presentation.OwnedChildren";
constexpr UINT_PTR kOwnerSubclass = 30705;
constexpr UINT_PTR kChildSubclass = 30706;
constexpr UINT_PTR kEditSubclass = 30707;

using ChildList = std::vector<HWND>;

ChildList* child_list(HWND owner) {
  return static_cast<ChildList*>(GetPropW(owner, kOwnedChildrenProperty));
}

bool on_own_thread(HWND window) {
  return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

void remove_child(HWND owner, HWND child) {
  if (ChildList* list = child_list(owner)) {
    const auto it = std::find(list->begin(), list->end(), child);
    if (it != list->end()) list->erase(it);
  }
}

LRESULT CALLBACK owner_subclass(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                DWORD_PTR) {
  if (message == WM_PARENTNOTIFY && LOWORD(w) == WM_DESTROY) {
    remove_child(window, reinterpret_cast<HWND>(l));
  } else if (message == WM_NCDESTROY) {
    delete child_list(window);
    RemovePropW(window, kOwnedChildrenProperty);
    RemoveWindowSubclass(window, owner_subclass, kOwnerSubclass);
  }
  return DefSubclassProc(window, message, w, l);
}

LRESULT CALLBACK child_subclass(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                DWORD_PTR owner) {
  if (message == WM_NCDESTROY) {
    remove_child(reinterpret_cast<HWND>(owner), window);
    RemoveWindowSubclass(window, child_subclass, kChildSubclass);
  }
  return DefSubclassProc(window, message, w, l);
}

LRESULT CALLBACK edit_subclass(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, edit_subclass, kEditSubclass);
    return DefSubclassProc(window, message, w, l);
  }
  const LRESULT result = DefSubclassProc(window, message, w, l);
  const bool read_only = (GetWindowLongPtrW(window, GWL_STYLE) & ES_READONLY) != 0;
  if (message == WM_LBUTTONDBLCLK && !read_only && IsWindowEnabled(window) &&
      (w & (MK_SHIFT | MK_CONTROL)) == 0) {
    SendMessageW(window, EM_SETSEL, 0, -1);
  } else if (message == WM_KEYDOWN && w == VK_F2 && !read_only) {
    SendMessageW(window, EM_SETSEL, static_cast<WPARAM>(-1), -1);
  }
  return result;
}

int CALLBACK font_exists_callback(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool font_installed(const wchar_t* face) {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  EnumFontFamiliesExW(screen, &query, font_exists_callback, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

HFONT make_font(int height, const wchar_t* face) {
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0, face);
}

// Fonts are created once per key and kept for the life of the process.
HFONT cached_font(std::map<std::pair<UINT, int>, HFONT>& cache, UINT dpi, int height) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const auto key = std::make_pair(dpi, height);
  const auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  HFONT font = make_font(height, interface_font_face());
  if (font == nullptr) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  cache.emplace(key, font);
  return font;
}

constexpr wchar_t kChildFontScopeProperty[] = L"Pelmora77.Presentation.ChildFontScope";

thread_local NativeControlSpanObserver span_observer = nullptr;
thread_local void* span_observer_data = nullptr;
AccessibilityAttacher accessibility_attacher = nullptr;

// Times one step of control creation when the thread has a span observer.
class Span {
 public:
  explicit Span(const char* name) : name_(name) {
    if (span_observer != nullptr) QueryPerformanceCounter(&start_);
  }
  ~Span() {
    if (span_observer == nullptr) return;
    LARGE_INTEGER end{}, frequency{};
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    const uint64_t ticks = static_cast<uint64_t>(end.QuadPart - start_.QuadPart);
    span_observer(name_, frequency.QuadPart > 0 ? ticks * 1000000 / frequency.QuadPart : 0,
                  span_observer_data);
  }
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;

 private:
  const char* name_;
  LARGE_INTEGER start_{};
};

}  // namespace

const wchar_t* interface_font_face() {
  static const wchar_t* face = [] {
    for (const wchar_t* candidate : {L"Segoe UI", L"Tahoma", L"Microsoft Sans Serif", L"Arial"}) {
      if (font_installed(candidate)) return candidate;
    }
    return L"MS Shell Dlg 2";
  }();
  return face;
}

bool register_owned_child(HWND owner, HWND child) {
  if (owner == nullptr || child == nullptr || !IsWindow(owner) || !IsWindow(child)) return false;
  if (GetParent(child) != owner || (GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD) == 0)
    return false;
  if (!on_own_thread(owner) || !on_own_thread(child)) return false;
  ChildList* list = child_list(owner);
  if (list == nullptr) {
    list = new ChildList();
    if (!SetPropW(owner, kOwnedChildrenProperty, list)) {
      delete list;
      return false;
    }
    if (!SetWindowSubclass(owner, owner_subclass, kOwnerSubclass, 0)) {
      RemovePropW(owner, kOwnedChildrenProperty);
      delete list;
      return false;
    }
  }
  if (std::find(list->begin(), list->end(), child) != list->end()) return true;
  list->push_back(child);
  if ((GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY) != 0 &&
      !SetWindowSubclass(child, child_subclass, kChildSubclass,
                         reinterpret_cast<DWORD_PTR>(owner))) {
    list->pop_back();
    return false;
  }
  return true;
}

void unregister_owned_child(HWND owner, HWND child) {
  if (owner == nullptr || !on_own_thread(owner)) return;
  remove_child(owner, child);
  RemoveWindowSubclass(child, child_subclass, kChildSubclass);
}

std::vector<HWND> owned_children(HWND window) {
  if (window == nullptr || !IsWindow(window) || !on_own_thread(window)) return {};
  const ChildList* list = child_list(window);
  return list != nullptr ? *list : std::vector<HWND>();
}

HFONT window_font(HWND window) {
  static std::map<std::pair<UINT, int>, HFONT> cache;
  const UINT dpi = window_dpi(window);
  return cached_font(cache, dpi, -MulDiv(form_font_half_points(), static_cast<int>(dpi), 144));
}

HFONT get_ui_font_for_dpi(UINT dpi) {
  static std::map<std::pair<UINT, int>, HFONT> cache;
  if (dpi == 0) dpi = 96;
  return cached_font(cache, dpi, -MulDiv(9, static_cast<int>(dpi), 72));
}

HFONT ui_font_for_window(HWND window) { return get_ui_font_for_dpi(window_dpi(window)); }

void apply_window_font(HWND window, HFONT font, bool redraw) {
  if (window == nullptr || font == nullptr) return;
  if (reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)) != font) {
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
  } else if (redraw) {
    InvalidateRect(window, nullptr, TRUE);
  }
}

ChildFontScope::ChildFontScope(HWND window, HFONT font) : window_(window), font_(font) {
  if (window == nullptr || !IsWindow(window) || !on_own_thread(window)) return;
  previous_ = GetPropW(window, kChildFontScopeProperty);
  installed_ = SetPropW(window, kChildFontScopeProperty, this) != FALSE;
}

ChildFontScope::~ChildFontScope() {
  if (!installed_ || !IsWindow(window_)) return;
  if (GetPropW(window_, kChildFontScopeProperty) != this) return;
  if (previous_ != nullptr) {
    SetPropW(window_, kChildFontScopeProperty, previous_);
  } else {
    RemovePropW(window_, kChildFontScopeProperty);
  }
}

const ChildFontScope* child_font_scope(HWND window) {
  if (window == nullptr || !IsWindow(window) || !on_own_thread(window)) return nullptr;
  return static_cast<const ChildFontScope*>(GetPropW(window, kChildFontScopeProperty));
}

void apply_child_font(HWND window) {
  if (window == nullptr || !IsWindow(window)) return;
  HFONT font = nullptr;
  if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0) {
    if (const ChildFontScope* scope = child_font_scope(GetParent(window))) font = scope->font();
  }
  if (font == nullptr) font = window_font(window);
  if (reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)) == font) {
    InvalidateRect(window, nullptr, TRUE);
    return;
  }
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void refresh_owned_tree_fonts(HWND window) {
  if (window == nullptr || !IsWindow(window) || !on_own_thread(window)) return;
  apply_child_font(window);
  for (HWND child : owned_children(window)) refresh_owned_tree_fonts(child);
}

const Theme& theme() {
  static const Theme value{RGB(246, 248, 252), RGB(36, 50, 71), 16, 28, 78, 26};
  return value;
}

WindowMetrics window_font_metrics(HWND window) {
  WindowMetrics metrics;
  metrics.dpi = std::max<UINT>(96, window_dpi(window));
  metrics.font = window_font(window);
  HDC dc = GetDC(window);
  if (dc != nullptr) {
    HGDIOBJ old = SelectObject(dc, metrics.font);
    GetTextMetricsW(dc, &metrics.text_metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
  }
  const int dpi = static_cast<int>(metrics.dpi);
  auto scale = [dpi](int value) { return MulDiv(value, dpi, 96); };
  metrics.margin = scale(16);
  metrics.small_gap = scale(4);
  metrics.gap = scale(8);
  metrics.large_gap = scale(12);
  metrics.edit_height = scale(26);
  metrics.button_height = scale(28);
  metrics.button_width = scale(78);
  metrics.row_height = scale(20);
  metrics.content_width = scale(420);
  const int fit = static_cast<int>(metrics.text_metrics.tmHeight) + 2 * metrics.small_gap;
  metrics.edit_height = std::max(metrics.edit_height, fit);
  metrics.button_height = std::max(metrics.button_height, fit);
  metrics.row_height = std::max(metrics.row_height, fit);
  return metrics;
}

int scaled_control_height(HWND window, int height) {
  const WindowMetrics metrics = window_font_metrics(window);
  return std::max(MulDiv(height, static_cast<int>(metrics.dpi), 96),
                  static_cast<int>(metrics.text_metrics.tmHeight) + 2 * metrics.small_gap);
}

void layout_button_row(HWND owner, const std::vector<HWND>& buttons, int top, int right) {
  const WindowMetrics metrics = window_font_metrics(owner);
  int edge = right - metrics.margin;
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    HWND button = *it;
    const int length = GetWindowTextLengthW(button);
    std::wstring text(static_cast<size_t>(std::max(0, length)) + 1, L'\0');
    text.resize(static_cast<size_t>(std::max(0, GetWindowTextW(button, text.data(), length + 1))));
    const SIZE size = measure_text(owner, metrics.font, text, 10000, DT_NOPREFIX | DT_SINGLELINE);
    const int width = std::max<int>(metrics.button_width, size.cx + 4 * metrics.small_gap);
    SetWindowPos(button, nullptr, edge - width, top, width, metrics.button_height,
                 SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER);
    edge -= width + metrics.gap;
  }
}

bool fits_two_text_lines(HFONT font, int first_height, int second_height) {
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return false;
  HGDIOBJ old = SelectObject(
      dc, font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  TEXTMETRICW metrics{};
  const bool measured = GetTextMetricsW(dc, &metrics) != FALSE;
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return measured && first_height - second_height >= 2 * metrics.tmHeight;
}

void set_native_control_span_observer(NativeControlSpanObserver observer, void* data) {
  span_observer = observer;
  span_observer_data = data;
}

void set_table_accessibility_attacher(AccessibilityAttacher attacher) {
  accessibility_attacher = attacher;
}

void attach_table_accessibility(HWND control) {
  if (accessibility_attacher != nullptr && control != nullptr) accessibility_attacher(control);
}

void apply_font_to_owned_tree(HWND window, HFONT font) {
  for (HWND child : owned_children(window)) {
    apply_window_font(child, font, true);
    apply_font_to_owned_tree(child, font);
  }
}

HWND create_native_control(DWORD ex_style, const wchar_t* class_name, const wchar_t* text,
                           DWORD style, int x, int y, int width, int height, HWND parent, HMENU id,
                           HINSTANCE instance, void* creation_parameter) {
  if (instance == nullptr) instance = GetModuleHandleW(nullptr);
  // Children built under a font scope are laid out densely; clipping siblings keeps overlapping
  // edges from painting over each other.
  if ((style & WS_CHILD) != 0 && child_font_scope(parent) != nullptr) style |= WS_CLIPSIBLINGS;
  HWND window = nullptr;
  {
    Span span("native-control.create-window");
    window = CreateWindowExW(ex_style, class_name, text != nullptr ? text : L"", style, x, y, width,
                             height, parent, id, instance, creation_parameter);
  }
  if (window != nullptr && (style & WS_CHILD) != 0) {
    {
      Span span("native-control.track");
      if (!register_owned_child(parent, window)) {
        DestroyWindow(window);
        return nullptr;
      }
    }
    Span span("native-control.font");
    apply_child_font(window);
  }
  if (window != nullptr) {
    Span span("native-control.accessibility");
    attach_table_accessibility(window);
  }
  return window;
}

HWND create_plain_native_control(const wchar_t* class_name, const wchar_t* text, DWORD style, int x,
                                 int y, int width, int height, HWND parent, HMENU id,
                                 HINSTANCE instance, void* creation_parameter) {
  return create_native_control(0, class_name, text, style, x, y, width, height, parent, id,
                               instance, creation_parameter);
}

HWND create_child_control(HWND parent, const wchar_t* class_name, const wchar_t* text, DWORD style,
                          int id, int x, int y, int width, int height) {
  if (parent == nullptr || class_name == nullptr) return nullptr;
  const DWORD ex_style =
      lstrcmpiW(class_name, L"EDIT") == 0 || lstrcmpW(class_name, WC_LISTVIEWW) == 0
          ? WS_EX_CLIENTEDGE
          : 0;
  return create_native_control(ex_style, class_name, text, style | WS_CHILD | WS_VISIBLE,
                               scale_for_window_dpi(parent, x), scale_for_window_dpi(parent, y),
                               scale_for_window_dpi(parent, width),
                               scale_for_window_dpi(parent, height), parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

SIZE measure_text(HWND window, HFONT font, const std::wstring& text, int width, UINT format) {
  SIZE size{0, 0};
  HDC dc = GetDC(window);
  if (dc == nullptr) return size;
  HGDIOBJ old = SelectObject(dc, font != nullptr ? font : window_font(window));
  RECT rect{0, 0, std::max(1, width), 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  size.cx = rect.right - rect.left;
  size.cy = rect.bottom - rect.top;
  return size;
}

void install_edit_selection_behavior(HWND window) {
  if (_wcsicmp(window_class_name(window).c_str(), L"EDIT") != 0) return;
  SetWindowSubclass(window, edit_subclass, kEditSubclass, 0);
}

}  // namespace pelmora77::presentation
