// The message panel's window procedure: children, layout, the owner-drawn buttons, copying to the
// clipboard and the splitter drag.
#include "app/shell/win32/message_panel.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cstring>

#include "app/presentation/win32/window_factory.h"
#include "app/shell/message_panel_layout.h"
#include "app/shell/win32/runtime_shell_window.h"
#include "app/shell/win32/workspace_window_manager.h"

namespace pelmora77 {
namespace {

constexpr wchar_t kPanelCaption[] = L"Сообщения 1Zu7";
constexpr wchar_t kCopyText[] = L"Копировать сообщения";
constexpr wchar_t kCloseText[] = L"Закрыть сообщения";

struct MessagePanelRecord {
  HWND edit = nullptr;
  HWND caption = nullptr;
  HWND copy_button = nullptr;
  HWND close_button = nullptr;
  int32_t preferred_height = kMessagePanelInitialHeight;
  int32_t drag_start_y = 0;
  int32_t drag_start_height = 0;
  bool dragging = false;
};

MessagePanelRecord* panel_record(HWND panel) {
  return reinterpret_cast<MessagePanelRecord*>(GetWindowLongPtrW(panel, GWLP_USERDATA));
}

HWND panel_child(HWND panel, DWORD ex_style, const wchar_t* class_name, const wchar_t* text,
                 DWORD style, int id, int x, int y, int width, int height) {
  return CreateWindowExW(ex_style, class_name, text, style, x, y, width, height, panel,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

void add_button_tip(HWND tooltip, HWND panel, HWND button, const wchar_t* text) {
  if (tooltip == nullptr || button == nullptr) return;
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = panel;
  tool.uId = reinterpret_cast<UINT_PTR>(button);
  tool.lpszText = const_cast<wchar_t*>(text);
  SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void create_children(HWND panel, MessagePanelRecord& record) {
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  record.caption =
      panel_child(panel, 0, L"STATIC", kPanelCaption, WS_CHILD | WS_VISIBLE, 0, 10, 8, 160, 22);
  record.copy_button =
      panel_child(panel, 0, L"BUTTON", kCopyText, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                  kMessagePanelCopyId, 0, 0, 28, 26);
  record.close_button = panel_child(panel, 0, L"BUTTON", kCloseText,
                                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                                    kMessagePanelCloseId, 0, 0, 28, 26);
  record.edit = panel_child(panel, WS_EX_CLIENTEDGE, L"EDIT", L"",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                ES_NOHIDESEL | ES_READONLY,
                            kShellMessageEditId, 0, 34, 1, 1);
  if (record.caption != nullptr)
    SendMessageW(record.caption, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (record.edit != nullptr) {
    SendMessageW(record.edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(record.edit, EM_LIMITTEXT, 0x100000, 0);
  }
  HWND tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, panel,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
  add_button_tip(tooltip, panel, record.copy_button, kCopyText);
  add_button_tip(tooltip, panel, record.close_button, kCloseText);
}

void place_panel_child(HWND window, const PanelRect& r) {
  if (window != nullptr) MoveWindow(window, r.left, r.top, r.width, r.height, TRUE);
}

void copy_all_messages(const MessagePanelRecord& record) {
  if (record.edit == nullptr) return;
  const int length = GetWindowTextLengthW(record.edit);
  if (length <= 0) return;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (static_cast<SIZE_T>(length) + 1) * sizeof(wchar_t));
  if (memory == nullptr) return;
  auto* text = static_cast<wchar_t*>(GlobalLock(memory));
  if (text == nullptr) {
    GlobalFree(memory);
    return;
  }
  GetWindowTextW(record.edit, text, length + 1);
  text[length] = L'\0';
  GlobalUnlock(memory);
  if (!OpenClipboard(record.edit)) {
    GlobalFree(memory);
    return;
  }
  EmptyClipboard();
  // Once the clipboard took the memory it owns it.
  if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
  CloseClipboard();
}

void draw_button(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT& r = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  FillRect(dc, &r, GetSysColorBrush(pressed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const int x = r.left;
  const int y = r.top;
  if (item.CtlID == kMessagePanelCopyId) {
    Rectangle(dc, x + 7, y + 5, x + 18, y + 18);
    const RECT front{x + 10, y + 8, x + 22, y + 22};
    FillRect(dc, &front, GetSysColorBrush(COLOR_BTNFACE));
    Rectangle(dc, x + 10, y + 8, x + 22, y + 22);
  } else {
    MoveToEx(dc, x + 9, y + 8, nullptr);
    LineTo(dc, x + 19, y + 18);
    MoveToEx(dc, x + 19, y + 8, nullptr);
    LineTo(dc, x + 9, y + 18);
  }
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
  if ((item.itemState & ODS_FOCUS) != 0) DrawFocusRect(dc, &r);
}

// The cursor in screen and panel client coordinates: from lParam for mouse messages, else from
// the cursor position.
struct CursorPoint {
  POINT screen{};
  POINT client{};
};

CursorPoint cursor_point(HWND panel, UINT message, LPARAM l) {
  CursorPoint point;
  if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
    point.client = {GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    point.screen = point.client;
    ClientToScreen(panel, &point.screen);
  } else {
    GetCursorPos(&point.screen);
    point.client = point.screen;
    ScreenToClient(panel, &point.client);
  }
  return point;
}

int32_t parent_client_height(HWND panel) {
  RECT client{};
  HWND parent = GetParent(panel);
  if (parent != nullptr) GetClientRect(parent, &client);
  return client.bottom - client.top;
}

LRESULT CALLBACK message_panel_proc(HWND panel, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(panel, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new MessagePanelRecord));
    return DefWindowProcW(panel, message, w, l);
  }
  MessagePanelRecord* record = panel_record(panel);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(panel, GWLP_USERDATA, 0);
    delete record;
    return DefWindowProcW(panel, message, w, l);
  }
  if (record == nullptr) return DefWindowProcW(panel, message, w, l);
  switch (message) {
    case WM_CREATE:
      create_children(panel, *record);
      return 0;
    case WM_SIZE: {
      const MessagePanelLayout layout = message_panel_layout(LOWORD(l), HIWORD(l));
      place_panel_child(record->caption, layout.caption);
      place_panel_child(record->copy_button, layout.copy_button);
      place_panel_child(record->close_button, layout.close_button);
      place_panel_child(record->edit, layout.edit);
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(w) == kMessagePanelCopyId) {
        copy_all_messages(*record);
        return 0;
      }
      if (LOWORD(w) == kMessagePanelCloseId) {
        ShowWindow(panel, SW_HIDE);
        relayout_parent(panel);
        return 0;
      }
      break;
    case WM_DRAWITEM:
      if (w == kMessagePanelCopyId || w == kMessagePanelCloseId) {
        draw_button(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
        return TRUE;
      }
      break;
    case WM_SETCURSOR: {
      const CursorPoint point = cursor_point(panel, message, l);
      if (record->dragging ||
          (reinterpret_cast<HWND>(w) == panel && on_message_panel_splitter(point.client.y))) {
        SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
        return TRUE;
      }
      break;
    }
    case WM_LBUTTONDOWN: {
      const CursorPoint point = cursor_point(panel, message, l);
      if (!on_message_panel_splitter(point.client.y)) break;
      record->dragging = true;
      record->drag_start_y = point.screen.y;
      record->drag_start_height = record->preferred_height;
      SetCapture(panel);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!record->dragging) break;
      const CursorPoint point = cursor_point(panel, message, l);
      record->preferred_height =
          message_panel_drag_height(record->drag_start_height, record->drag_start_y, point.screen.y,
                                    parent_client_height(panel));
      relayout_parent(panel);
      return 0;
    }
    case WM_LBUTTONUP:
      if (!record->dragging) break;
      record->dragging = false;
      ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      record->dragging = false;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(panel, message, w, l);
}

}  // namespace

void register_message_panel_class() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = message_panel_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kMessagePanelClassName;
  RegisterClassExW(&wc);
}

int32_t message_panel_preferred_height(HWND panel) {
  if (panel == nullptr || !IsWindow(panel) ||
      presentation::window_class_name(panel) != kMessagePanelClassName)
    return kMessagePanelInitialHeight;
  const MessagePanelRecord* record = panel_record(panel);
  return record != nullptr ? record->preferred_height : kMessagePanelInitialHeight;
}

void relayout_parent(HWND window) {
  HWND parent = window != nullptr ? GetParent(window) : nullptr;
  if (parent != nullptr) PostMessageW(parent, WM_SIZE, SIZE_RESTORED, 0);
}

}  // namespace pelmora77
