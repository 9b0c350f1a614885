// The built-in dialog host: a content host window in which a dialog procedure builds its
// controls; the host is sized to the content, centred on its owner and run modally until the
// dialog closes it with a result. Also the thin wrappers of the standard shell dialogs.
#include <algorithm>

#include "app/presentation/win32/modal_scope.h"
#include "app/presentation/win32/native_controls.h"
#include "app/presentation/win32/paint_batch.h"
#include "app/presentation/win32/semantic_icon.h"

namespace pelmora77::presentation {
namespace {

constexpr wchar_t kContentHostClass[] = L"Pelmora77.BuiltinFormPresentationContentHost";
constexpr wchar_t kStateProperty[] = L"Pelmora77.Presentation.ContentHostState";

struct ContentHostState {
  ContentDialogProc dialog_proc = nullptr;
  int result = -1;
  bool closed = false;
  int page = -1;
  int width = 0;
  int height = 0;
  bool size_set = false;
};

ContentHostState* host_state(HWND window) {
  if (window == nullptr || !IsWindow(window)) return nullptr;
  return static_cast<ContentHostState*>(GetPropW(window, kStateProperty));
}

void on_dpi_changed(HWND window, LPARAM l) {
  RECT old_client{};
  GetClientRect(window, &old_client);
  set_window_rect(window, *reinterpret_cast<const RECT*>(l));
  RECT new_client{};
  GetClientRect(window, &new_client);
  scale_owned_children(window, old_client.right, old_client.bottom, new_client.right,
                       new_client.bottom);
  for (HWND child : owned_children(window)) apply_child_font(child);
  request_owner_tree_redraw(window, true);
}

LRESULT CALLBACK content_host_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    SetPropW(window, kStateProperty, reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    return DefWindowProcW(window, message, w, l);
  }
  if (message == WM_PAINT) return DefWindowProcW(window, message, w, l);
  ContentHostState* state = host_state(window);
  if (state != nullptr && state->dialog_proc != nullptr) {
    const LRESULT answer = state->dialog_proc(window, message, w, l);
    if (answer != 0) return message == WM_DPICHANGED ? 0 : answer;
  }
  if (message == WM_DPICHANGED) {
    on_dpi_changed(window, l);
    return 0;
  }
  if (message == WM_NCDESTROY) {
    clear_semantic_icon(window);
    RemovePropW(window, kStateProperty);
  }
  return DefWindowProcW(window, message, w, l);
}

bool register_content_host_class() {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = content_host_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  window_class.lpszClassName = kContentHostClass;
  return RegisterClassW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The content size measured over the visible owned children, plus the margin; the default
// size where there are none.
SIZE measured_content_size(HWND host, int default_width, int default_height) {
  int right = 0;
  int bottom = 0;
  bool any = false;
  for (HWND child : owned_children(host)) {
    if (!IsWindowVisible(child)) continue;
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&rect), 2);
    right = std::max<int>(right, rect.right);
    bottom = std::max<int>(bottom, rect.bottom);
    any = true;
  }
  const int margin = scale_for_window_dpi(host, 16);
  return {any ? right + margin : scale_for_window_dpi(host, default_width),
          any ? bottom + margin : scale_for_window_dpi(host, default_height)};
}

}  // namespace

int run_builtin_form_presentation(HWND owner, const wchar_t* title, int default_width,
                                  int default_height, ContentDialogProc dialog_proc,
                                  LPARAM user_data) {
  if (dialog_proc == nullptr || !register_content_host_class()) return -1;
  ContentHostState state;
  state.dialog_proc = dialog_proc;
  HWND host = CreateWindowExW(
      WS_EX_DLGMODALFRAME, kContentHostClass, title != nullptr ? title : L"Pelmora",
      WS_POPUPWINDOW | WS_CLIPCHILDREN | WS_DLGFRAME, CW_USEDEFAULT, CW_USEDEFAULT,
      scale_for_window_dpi(owner, default_width), scale_for_window_dpi(owner, default_height),
      owner, nullptr, GetModuleHandleW(nullptr), &state);
  if (host == nullptr) return -1;
  inherit_semantic_icon(host, owner);
  ModalScope scope(host, owner);
  dialog_proc(host, WM_INITDIALOG, 0, user_data);
  if (IsWindow(host)) {
    const SIZE size = state.size_set ? SIZE{state.width, state.height}
                                     : measured_content_size(host, default_width, default_height);
    center_window_on_owner(host, owner, size.cx, size.cy);
    ShowWindow(host, SW_SHOWNORMAL);
  }
  MSG message{};
  while (IsWindow(host)) {
    const BOOL status = GetMessageW(&message, nullptr, 0, 0);
    if (status == 0 || status == -1) {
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
  scope.end(false);
  return state.closed ? state.result : -1;
}

void close_content_host(HWND host, int result) {
  ContentHostState* state = host_state(host);
  if (state == nullptr || state->closed) return;
  state->closed = true;
  state->result = result;
  end_modal_scope(host, true);
  DestroyWindow(host);
}

void set_content_host_size(HWND host, int width, int height, int page) {
  ContentHostState* state = host_state(host);
  if (state == nullptr || width <= 0 || height <= 0) return;
  bool changed = !(state->size_set && state->width == width && state->height == height);
  if (page >= 0 && page != state->page) {
    state->page = page;
    changed = true;
  }
  state->width = width;
  state->height = height;
  state->size_set = true;
  if (!changed) return;
  center_window_on_owner(host, GetWindow(host, GW_OWNER), width, height);
  InvalidateRect(host, nullptr, TRUE);
}

void set_content_host_page(HWND host, int page) {
  ContentHostState* state = host_state(host);
  if (state == nullptr || state->page == page) return;
  state->page = page;
  InvalidateRect(host, nullptr, TRUE);
}

int content_host_page(HWND host) {
  const ContentHostState* state = host_state(host);
  return state != nullptr ? state->page : -1;
}

void invalidate_window_tree(HWND window) {
  if (window == nullptr || !IsWindow(window)) return;
  InvalidateRect(window, nullptr, TRUE);
  for (HWND child : owned_children(window)) {
    if (IsWindowVisible(child)) invalidate_window_tree(child);
  }
}

bool open_file_dialog(OPENFILENAMEW& dialog) { return GetOpenFileNameW(&dialog) != FALSE; }

PIDLIST_ABSOLUTE browse_for_folder(BROWSEINFOW& info) { return SHBrowseForFolderW(&info); }

}  // namespace pelmora77::presentation

namespace pelmora77 {

bool show_closed_message(HWND window) {
  presentation::show_message_box(window, L"Закрыто", L"", MB_OK);
  return false;
}

}  // namespace pelmora77
