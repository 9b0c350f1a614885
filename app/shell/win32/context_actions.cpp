// Context-action menus of controls, the copy-value action and the small window helpers.
#include "app/shell/win32/context_actions.h"

#include <windowsx.h>

#include <algorithm>
#include <memory>

#include "app/presentation/win32/context_toolbar.h"
#include "app/presentation/win32/paint_batch.h"

namespace pelmora77 {
namespace {

constexpr wchar_t kContextActionsProperty[] = L"Pelmora77.ContextActions";
constexpr UINT_PTR kContextActionsSubclass = 30653;
constexpr size_t kLargestListCellText = 1048576;  // UTF-16 characters

struct ContextActionsRecord {
  ContextActionProvider provider;
};

std::wstring class_of(HWND window, int length) {
  std::wstring name(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetClassNameW(window, name.data(), length + 1);
  name.resize(static_cast<size_t>(std::max(copied, 0)));
  return name;
}

bool same_class_ignoring_case(const std::wstring& a, const wchar_t* b) {
  return lstrcmpiW(a.c_str(), b) == 0;
}

std::u16string as_text(const std::wstring& text) { return {text.begin(), text.end()}; }

// The item's text of a list or combo box that keeps its strings; false when it has none there.
bool box_item_text(HWND control, int item, UINT length_message, UINT text_message,
                   std::u16string& text) {
  const LRESULT length = SendMessageW(control, length_message, static_cast<WPARAM>(item), 0);
  if (length < 0) return false;
  std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT copied = SendMessageW(control, text_message, static_cast<WPARAM>(item),
                                      reinterpret_cast<LPARAM>(buffer.data()));
  if (copied < 0) return false;
  buffer.resize(static_cast<size_t>(std::min<LRESULT>(copied, length)));
  text = as_text(buffer);
  return true;
}

bool keeps_strings(LONG_PTR style, LONG_PTR owner_draw_fixed, LONG_PTR owner_draw_variable,
                   LONG_PTR has_strings) {
  const bool owner_drawn = (style & (owner_draw_fixed | owner_draw_variable)) != 0;
  return !owner_drawn || (style & has_strings) != 0;
}

// The text to copy for the hit; false when the control shows no value there.
bool value_under_hit(HWND control, const ControlHit& hit, std::u16string& text) {
  const std::wstring name = class_of(control, 64);
  const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
  if (same_class_ignoring_case(name, WC_LISTVIEWW)) {
    if (hit.item < 0 || hit.sub_item < 0) return false;
    text = list_view_item_text(control, hit.item, hit.sub_item);
    return true;
  }
  if (same_class_ignoring_case(name, WC_COMBOBOXW)) {
    if (hit.item < 0 ||
        !keeps_strings(style, CBS_OWNERDRAWFIXED, CBS_OWNERDRAWVARIABLE, CBS_HASSTRINGS))
      return false;
    return box_item_text(control, hit.item, CB_GETLBTEXTLEN, CB_GETLBTEXT, text);
  }
  if (same_class_ignoring_case(name, WC_LISTBOXW)) {
    if (hit.item < 0 ||
        !keeps_strings(style, LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE, LBS_HASSTRINGS))
      return false;
    return box_item_text(control, hit.item, LB_GETTEXTLEN, LB_GETTEXT, text);
  }
  if (same_class_ignoring_case(name, WC_TREEVIEWW)) {
    if (hit.tree_item == nullptr) return false;
    std::wstring buffer(4096, L'\0');
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = hit.tree_item;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    if (!SendMessageW(control, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return false;
    buffer.resize(static_cast<size_t>(lstrlenW(buffer.c_str())));
    text = as_text(buffer);
    return true;
  }
  if (same_class_ignoring_case(name, WC_BUTTONW)) {
    switch (style & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_RADIOBUTTON:
      case BS_3STATE:
      case BS_AUTO3STATE:
      case BS_AUTORADIOBUTTON:
        break;
      default:
        return false;
    }
    const LRESULT check = SendMessageW(control, BM_GETCHECK, 0, 0);
    text = check == BST_CHECKED ? u"Да" : check == BST_INDETERMINATE ? u"Неопределено" : u"Нет";
    return true;
  }
  return false;
}

LRESULT CALLBACK context_actions_proc(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR id,
                                      DWORD_PTR data) {
  auto* record = reinterpret_cast<ContextActionsRecord*>(data);
  switch (message) {
    case WM_CONTEXTMENU: {
      const bool keyboard = l == -1;
      POINT screen{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      POINT client = screen;
      if (keyboard) {
        RECT rect{};
        GetClientRect(window, &rect);
        client = {0, 0};
        screen = {rect.left, rect.top};
        ClientToScreen(window, &screen);
      } else {
        ScreenToClient(window, &client);
      }
      const ControlHit hit = control_item_at_point(window, client, keyboard);
      ContextActionList actions;
      if (record->provider) {
        record->provider(window, hit, actions);
      } else {
        add_copy_value_action(window, hit, actions);
      }
      if (IsWindow(window)) show_context_action_menu(window, screen.x, screen.y, actions);
      return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      return 0;
    case WM_RBUTTONUP: {
      POINT point{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      ClientToScreen(window, &point);
      SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                   MAKELPARAM(point.x, point.y));
      return 0;
    }
    case WM_KEYDOWN:
      if (w == VK_APPS || (w == VK_F10 && GetKeyState(VK_SHIFT) < 0)) {
        SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), -1);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      RemovePropW(window, kContextActionsProperty);
      RemoveWindowSubclass(window, context_actions_proc, id);
      delete record;
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, w, l);
}

}  // namespace

int32_t show_context_action_menu(HWND window, int x, int y, const ContextActionList& actions) {
  if (actions.empty()) return 0;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return 0;
  for (size_t i = 0; i < actions.size(); ++i) {
    const std::wstring caption(actions[i].caption.begin(), actions[i].caption.end());
    AppendMenuW(menu, MF_STRING, i + 1, caption.c_str());
  }
  struct PopupCount {
    PopupCount() { ++presentation::open_popup_menus(); }
    ~PopupCount() { --presentation::open_popup_menus(); }
  } count;
  const int chosen = static_cast<int>(presentation::track_popup_menu(
      menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, x, y, window, nullptr));
  DestroyMenu(menu);
  if (chosen >= 1 && static_cast<size_t>(chosen) <= actions.size() && IsWindow(window) &&
      actions[static_cast<size_t>(chosen) - 1].action) {
    actions[static_cast<size_t>(chosen) - 1].action();
  }
  return chosen;
}

bool attach_context_actions(HWND control, ContextActionProvider provider) {
  if (control == nullptr || !IsWindow(control) ||
      GetPropW(control, kContextActionsProperty) != nullptr)
    return false;
  auto record = std::make_unique<ContextActionsRecord>();
  record->provider = std::move(provider);
  if (!SetWindowSubclass(control, context_actions_proc, kContextActionsSubclass,
                         reinterpret_cast<DWORD_PTR>(record.get())))
    return false;
  SetPropW(control, kContextActionsProperty, record.release());
  return true;
}

ControlHit control_item_at_point(HWND control, POINT client_point, bool keyboard) {
  ControlHit hit;
  const std::wstring name = class_of(control, 64);
  if (same_class_ignoring_case(name, WC_LISTVIEWW)) {
    if (keyboard) {
      hit.item = static_cast<int32_t>(
          SendMessageW(control, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
      hit.sub_item = hit.item >= 0 ? 0 : -1;
      return hit;
    }
    LVHITTESTINFO info{};
    info.pt = client_point;
    if (SendMessageW(control, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&info)) >= 0 &&
        (info.flags & LVHT_ONITEM) != 0) {
      hit.item = info.iItem;
      hit.sub_item = info.iSubItem;
    }
    return hit;
  }
  if (same_class_ignoring_case(name, WC_LISTBOXW)) {
    if (keyboard) {
      hit.item = static_cast<int32_t>(SendMessageW(control, LB_GETCARETINDEX, 0, 0));
      return hit;
    }
    const LRESULT found =
        SendMessageW(control, LB_ITEMFROMPOINT, 0, MAKELPARAM(client_point.x, client_point.y));
    if (HIWORD(found) == 0) hit.item = LOWORD(found);
    return hit;
  }
  if (same_class_ignoring_case(name, WC_COMBOBOXW)) {
    hit.item = static_cast<int32_t>(SendMessageW(control, CB_GETCURSEL, 0, 0));
    return hit;
  }
  if (same_class_ignoring_case(name, WC_TREEVIEWW)) {
    if (keyboard) {
      hit.tree_item = TreeView_GetSelection(control);
      return hit;
    }
    TVHITTESTINFO info{};
    info.pt = client_point;
    HTREEITEM item = TreeView_HitTest(control, &info);
    if ((info.flags & TVHT_ONITEM) != 0) hit.tree_item = item;
  }
  return hit;
}

void add_copy_value_action(HWND control, const ControlHit& hit, ContextActionList& actions) {
  std::u16string text;
  if (control == nullptr || !value_under_hit(control, hit, text)) return;
  actions.push_back(
      {u"Копировать значение", [control, text] { copy_text_to_clipboard(control, text); }});
}

std::u16string list_view_item_text(HWND list_view, int item, int sub_item) {
  std::wstring buffer(256, L'\0');
  int length = 0;
  for (;;) {
    LVITEMW cell{};
    cell.iSubItem = sub_item;
    cell.pszText = buffer.data();
    cell.cchTextMax = static_cast<int>(buffer.size());
    length = static_cast<int>(SendMessageW(list_view, LVM_GETITEMTEXTW, static_cast<WPARAM>(item),
                                           reinterpret_cast<LPARAM>(&cell)));
    if (length < 0) length = 0;
    if (static_cast<size_t>(length) < buffer.size() - 1 || buffer.size() >= kLargestListCellText)
      break;
    buffer.assign(buffer.size() * 2, L'\0');
  }
  buffer.resize(std::min(static_cast<size_t>(length), buffer.size()));
  return as_text(buffer);
}

bool copy_text_to_clipboard(HWND owner, const std::u16string& text) {
  if (!OpenClipboard(owner)) return false;
  bool copied = false;
  if (EmptyClipboard()) {
    const size_t bytes = (text.size() + 1) * sizeof(char16_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory != nullptr) {
      if (void* target = GlobalLock(memory)) {
        std::copy_n(text.c_str(), text.size() + 1, static_cast<char16_t*>(target));
        GlobalUnlock(memory);
        copied = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
      }
      if (!copied) GlobalFree(memory);
    }
  }
  CloseClipboard();
  return copied;
}

bool window_has_class(HWND window, const wchar_t* class_name) {
  if (window == nullptr || class_name == nullptr) return false;
  wchar_t name[96] = {};
  if (GetClassNameW(window, name, 96) == 0) return false;
  return lstrcmpW(name, class_name) == 0;
}

bool set_caption_change_colours(HWND window, bool on) {
  using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
  static SetAttribute set_attribute = [] {
    HMODULE module = GetModuleHandleW(L"dwmapi.dll");
    if (module == nullptr) module = LoadLibraryW(L"dwmapi.dll");
    return module != nullptr ? reinterpret_cast<SetAttribute>(reinterpret_cast<void*>(
                                   GetProcAddress(module, "DwmSetWindowAttribute")))
                             : nullptr;
  }();
  if (set_attribute == nullptr) return false;
  COLORREF caption = 0xFFFFFFFFu;
  COLORREF text = 0xFFFFFFFFu;
  if (on) {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    const bool high_contrast =
        SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
        (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
    caption = high_contrast ? GetSysColor(COLOR_HIGHLIGHT) : RGB(255, 242, 217);
    text = high_contrast ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(132, 84, 0);
  }
  const bool caption_set = SUCCEEDED(set_attribute(window, 35, &caption, sizeof(caption)));
  const bool text_set = SUCCEEDED(set_attribute(window, 36, &text, sizeof(text)));
  return caption_set && text_set;
}

}  // namespace pelmora77
