#include "app/presentation/win32/window_factory.h"

#include "app/presentation/win32/native_controls.h"
#include "app/presentation/win32/semantic_icon.h"

namespace pelmora77::presentation {
namespace {

constexpr wchar_t kKindProperty[] = L"Pelmora77.Presentation.Kind";
constexpr wchar_t kSemanticIdProperty[] = L"Pelmora77.Presentation.SemanticIdPresent";

bool has_style(HWND window, LONG_PTR bits) {
  return (GetWindowLongPtrW(window, GWL_STYLE) & bits) != 0;
}

// The nearest presentation window on the parent chain of a child; null outside every one.
HWND navigation_target(HWND window) {
  while (window != nullptr && IsWindow(window)) {
    if (GetPropW(window, kKindProperty) != nullptr) return window;
    if (!has_style(window, WS_CHILD)) return nullptr;
    window = GetParent(window);
  }
  return nullptr;
}

}  // namespace

HWND create_window(int kind, const std::wstring& semantic_id, DWORD ex_style,
                   const wchar_t* class_name, const wchar_t* title, DWORD style, int x, int y,
                   int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                   void* creation_parameter, uint32_t icon_descriptor, bool inherit_icon) {
  if (instance == nullptr) instance = GetModuleHandleW(nullptr);
  HWND window = CreateWindowExW(ex_style, class_name, title, style, x, y, width, height, parent,
                                menu, instance, creation_parameter);
  if (window == nullptr) return nullptr;
  if ((style & WS_CHILD) != 0) register_owned_child(parent, window);
  if (const auto descriptor = semantic_icon_argument(icon_descriptor)) {
    set_semantic_icon(window, *descriptor);
  } else if (inherit_icon) {
    inherit_semantic_icon(window, parent);
  }
  SetPropW(window, kKindProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(kind + 1)));
  if (!semantic_id.empty()) SetPropW(window, kSemanticIdProperty, reinterpret_cast<HANDLE>(1));
  return window;
}

int run_message_loop(HWND root, bool dialog_navigation, MessagePreFilter pre_filter, void* data) {
  MSG message{};
  while (true) {
    const BOOL status = GetMessageW(&message, nullptr, 0, 0);
    if (status == 0) return static_cast<int>(message.wParam);
    if (status == -1) return -1;
    if (pre_filter != nullptr && pre_filter(message, data)) continue;
    if (dialog_navigation) {
      if (HWND target = navigation_target(message.hwnd)) {
        if (!IsDialogMessageW(target, &message)) {
          TranslateMessage(&message);
          DispatchMessageW(&message);
        }
        continue;
      }
      if (root != nullptr && IsWindow(root) &&
          (message.hwnd == root || IsChild(root, message.hwnd)) &&
          IsDialogMessageW(root, &message)) {
        continue;
      }
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

HWND find_presentation_root(HWND window) { return navigation_target(window); }

UINT window_dpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const GetDpiForWindowFn get_dpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (window == nullptr || get_dpi == nullptr) return 96;
  const UINT dpi = get_dpi(window);
  return dpi == 0 ? 96 : dpi;
}

int scale_for_window_dpi(HWND window, int value) {
  return MulDiv(value, static_cast<int>(window_dpi(window)), 96);
}

void adjust_window_rect_ex_for_dpi(RECT& rect, DWORD style, bool has_menu, DWORD ex_style,
                                   UINT dpi) {
  using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const AdjustForDpiFn adjust = reinterpret_cast<AdjustForDpiFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (adjust != nullptr) {
    adjust(&rect, style, has_menu ? TRUE : FALSE, ex_style, dpi);
    return;
  }
  AdjustWindowRectEx(&rect, style, has_menu ? TRUE : FALSE, ex_style);
}

int current_interface_style() { return 2; }

HBRUSH interface_style_background_brush() {
  static const HBRUSH classic = CreateSolidBrush(RGB(240, 240, 240));
  static const HBRUSH modern = CreateSolidBrush(RGB(248, 250, 253));
  static const HBRUSH integrated = CreateSolidBrush(RGB(246, 248, 252));
  switch (current_interface_style()) {
    case 0:
      return classic;
    case 1:
      return modern;
    default:
      return integrated;
  }
}

std::wstring window_class_name(HWND window) {
  if (window == nullptr || !IsWindow(window)) return std::wstring();
  wchar_t buffer[96] = {};
  const int length = GetClassNameW(window, buffer, 96);
  return length > 0 ? std::wstring(buffer, static_cast<size_t>(length)) : std::wstring();
}

}  // namespace pelmora77::presentation

namespace pelmora77 {

std::wstring format_last_error_text(const std::wstring& text) {
  const DWORD error = GetLastError();
  return text + L" (error " + std::to_wstring(error) + L")";
}

}  // namespace pelmora77
