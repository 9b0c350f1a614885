// The message box that the whole program uses instead of MessageBoxW: drawn by the layer itself
// with Russian (or English) button texts and the standard result ids. The box shows no icon of
// the MB_ flags; its window takes the owner's semantic colour.
#include <algorithm>

#include "app/presentation/message_box_model.h"
#include "app/presentation/win32/modal_scope.h"
#include "app/presentation/win32/native_controls.h"
#include "app/presentation/win32/paint_batch.h"
#include "app/presentation/win32/semantic_icon.h"
#include "app/presentation/win32/window_factory.h"

namespace pelmora77::presentation {
namespace {

constexpr wchar_t kHostClass[] = L"Pelmora77.BuiltinFormPresentationHost";
constexpr int kTextId = 27393;
constexpr int kFirstButtonId = 27424;
constexpr COLORREF kBackground = RGB(246, 248, 252);
constexpr COLORREF kText = RGB(36, 50, 71);

struct MessageBoxResult {
  bool shown = false;
  bool accepted = false;
  int chosen = 2;
  std::string error;
};

struct HostData {
  const MessageBoxModel* model;
  MessageBoxResult* result;
};

std::wstring wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

HostData* host_data(HWND window) {
  return reinterpret_cast<HostData*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

SIZE measure_box(HWND window, const MessageBoxModel& model) {
  const int margin = scale_for_window_dpi(window, 16);
  const int n = static_cast<int>(model.buttons.size());
  const int row =
      n * scale_for_window_dpi(window, 78) + 2 * margin + (n - 1) * scale_for_window_dpi(window, 6);
  const int width =
      std::min(scale_for_window_dpi(window, 520), std::max(scale_for_window_dpi(window, 300), row));
  const SIZE text = measure_text(window, window_font(window), wide(model.text), width - 2 * margin,
                                 DT_NOPREFIX | DT_WORDBREAK);
  const int height = 2 * margin + scale_for_window_dpi(window, 12) +
                     scale_for_window_dpi(window, 28) +
                     std::max<int>(scale_for_window_dpi(window, 34), text.cy);
  return {width, height};
}

int to_96(HWND window, int pixels) {
  return MulDiv(pixels, 96, static_cast<int>(window_dpi(window)));
}

void create_content(HWND window, const MessageBoxModel& model) {
  const SIZE size = measure_box(window, model);
  const int margin = scale_for_window_dpi(window, 16);
  const int button_width = scale_for_window_dpi(window, 78);
  const int button_height = scale_for_window_dpi(window, 28);
  const int gap = scale_for_window_dpi(window, 6);
  const int text_height = size.cy - (2 * margin + button_height + scale_for_window_dpi(window, 12));
  const std::wstring text = wide(model.text);
  create_child_control(window, L"STATIC", text.c_str(), SS_NOPREFIX, kTextId, 16, 16,
                       to_96(window, size.cx - 2 * margin), to_96(window, text_height));
  const int n = static_cast<int>(model.buttons.size());
  const int top = margin + text_height + scale_for_window_dpi(window, 12);
  for (int i = 0; i < n; ++i) {
    const MessageBoxButton& button = model.buttons[static_cast<size_t>(i)];
    const bool is_default = button.id == model.default_id;
    const int left = size.cx - (n - i) * button_width - (n - i - 1) * gap - margin;
    const std::wstring label = wide(button.text);
    HWND control =
        create_child_control(window, L"BUTTON", label.c_str(),
                             WS_TABSTOP | (is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                             kFirstButtonId + i, to_96(window, left), to_96(window, top), 78, 28);
    if (is_default && control != nullptr) SetFocus(control);
  }
  center_window_on_owner(window, GetWindow(window, GW_OWNER), size.cx, size.cy);
}

void finish(HWND window, int chosen) {
  if (HostData* data = host_data(window)) {
    data->result->chosen = chosen;
    data->result->accepted = chosen != IDCANCEL;
  }
  end_modal_scope(window, true);
  DestroyWindow(window);
}

LRESULT CALLBACK host_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  static HBRUSH background = CreateSolidBrush(kBackground);
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_CREATE:
      if (HostData* data = host_data(window)) create_content(window, *data->model);
      return 0;
    case WM_COMMAND: {
      HostData* data = host_data(window);
      const int id = LOWORD(w);
      const int n = data != nullptr ? static_cast<int>(data->model->buttons.size()) : 0;
      if (id >= kFirstButtonId && id < kFirstButtonId + n) {
        finish(window, data->model->buttons[static_cast<size_t>(id - kFirstButtonId)].id);
        return 0;
      }
      // Escape reaches the box as IDCANCEL; like every other command it has no meaning here.
      break;
    }
    case WM_CLOSE:
      if (HostData* data = host_data(window)) finish(window, data->model->cancel_id);
      return 0;
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(w), &client, background);
      return 1;
    }
    case WM_NCDESTROY:
      clear_semantic_icon(window);
      return 0;
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
      SetTextColor(reinterpret_cast<HDC>(w), kText);
      return reinterpret_cast<LRESULT>(background);
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

bool register_host_class() {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = host_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kHostClass;
  return RegisterClassW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

MessageBoxResult present_builtin_message(HWND owner, const MessageBoxModel& model) {
  MessageBoxResult result;
  if (!register_host_class() || model.buttons.empty()) {
    result.error = "presentation-host-create-failed";
    return result;
  }
  HostData data{&model, &result};
  const std::wstring caption = wide(model.caption);
  HWND host =
      CreateWindowExW(WS_EX_COMPOSITED | WS_EX_DLGMODALFRAME, kHostClass, caption.c_str(),
                      WS_POPUPWINDOW | WS_CLIPCHILDREN | WS_DLGFRAME, CW_USEDEFAULT, CW_USEDEFAULT,
                      scale_for_window_dpi(owner, 450), scale_for_window_dpi(owner, 148), owner,
                      nullptr, GetModuleHandleW(nullptr), &data);
  if (host == nullptr) {
    result.error = "presentation-host-create-failed";
    return result;
  }
  inherit_semantic_icon(host, owner);
  result.shown = true;
  ModalScope scope(host, owner);
  ShowWindow(host, SW_SHOWNORMAL);
  invalidate_owner_tree(host);
  MSG message{};
  while (IsWindow(host)) {
    const BOOL status = GetMessageW(&message, nullptr, 0, 0);
    if (status == 0 || status == -1) {
      result.error = status == 0 ? "presentation-host-quit" : "presentation-host-message-failed";
      if (IsWindow(host)) DestroyWindow(host);
      if (status == 0) PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (!IsDialogMessageW(host, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    scope.close_if_requested();
  }
  return result;
}

}  // namespace

int show_message_box(HWND owner, const std::wstring& text, const wchar_t* caption, UINT flags) {
  const std::u16string text16(text.begin(), text.end());
  std::u16string caption16;
  if (caption != nullptr) caption16.assign(caption, caption + lstrlenW(caption));
  const auto model =
      build_message_box_model(text16, caption != nullptr ? &caption16 : nullptr, flags);
  if (!model) return 0;
  const MessageBoxResult result = present_builtin_message(owner, *model);
  return result.shown && result.error.empty() ? result.chosen : 0;
}

}  // namespace pelmora77::presentation
