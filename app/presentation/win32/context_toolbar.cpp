// Context toolbars: attaching, restyling, the row layout with its overflow menu, info tips and
// the key forwarding subclass.
#include "app/presentation/win32/context_toolbar.h"

#include <algorithm>
#include <string>

#include "app/presentation/toolbar_row_layout.h"
#include "app/presentation/win32/command_image_list.h"
#include "app/presentation/win32/window_factory.h"

namespace pelmora77::presentation {
namespace {

constexpr wchar_t kContextToolbarProperty[] = L"Pelmora77.ContextToolbar";
constexpr UINT_PTR kContextToolbarSubclass = 1558;
constexpr int kFindNextCommand = 1322;

LRESULT CALLBACK context_toolbar_proc(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR id,
                                      DWORD_PTR data) {
  auto* state = reinterpret_cast<ContextToolbarState*>(data);
  if (message == WM_KEYDOWN && w == VK_F7 && GetKeyState(VK_MENU) >= 0 &&
      GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_SHIFT) >= 0 &&
      SendMessageW(window, TB_COMMANDTOINDEX, kFindNextCommand, 0) >= 0) {
    if (SendMessageW(window, TB_ISBUTTONENABLED, kFindNextCommand, 0))
      SendMessageW(GetParent(window), WM_COMMAND, kFindNextCommand, 0);
    return 0;
  }
  if (message == WM_NCDESTROY) {
    RemovePropW(window, kContextToolbarProperty);
    RemoveWindowSubclass(window, context_toolbar_proc, id);
    delete state;
  }
  return DefSubclassProc(window, message, w, l);
}

std::wstring button_text(HWND toolbar, int command) {
  wchar_t text[257] = {};
  const LRESULT length = SendMessageW(toolbar, TB_GETBUTTONTEXTW, command, 0);
  if (length <= 0 || length > 256) return {};
  SendMessageW(toolbar, TB_GETBUTTONTEXTW, command, reinterpret_cast<LPARAM>(text));
  return text;
}

int text_width(const std::wstring& text) {
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return 0;
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

}  // namespace

std::atomic<int>& open_popup_menus() {
  static std::atomic<int> count{0};
  return count;
}

bool toolbar_labels_shown() { return false; }

ToolbarMetrics toolbar_button_metrics(HWND window, int interface_style, bool labels) {
  return toolbar_button_metrics(interface_style, labels, static_cast<int32_t>(window_dpi(window)));
}

ContextToolbarState* context_toolbar_state(HWND toolbar) {
  return toolbar != nullptr
             ? static_cast<ContextToolbarState*>(GetPropW(toolbar, kContextToolbarProperty))
             : nullptr;
}

void attach_context_toolbar(HWND toolbar, bool icons_only) {
  if (toolbar == nullptr || context_toolbar_state(toolbar) != nullptr) return;
  auto* state = new ContextToolbarState;
  state->icons_only = icons_only;
  SetPropW(toolbar, kContextToolbarProperty, state);
  SetWindowSubclass(toolbar, context_toolbar_proc, kContextToolbarSubclass,
                    reinterpret_cast<DWORD_PTR>(state));
  LONG_PTR style = GetWindowLongPtrW(toolbar, GWL_STYLE);
  style &= ~static_cast<LONG_PTR>(CCS_TOP);
  style |= TBSTYLE_LIST | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NOPARENTALIGN |
           CCS_NORESIZE | WS_TABSTOP;
  SetWindowLongPtrW(toolbar, GWL_STYLE, style);
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  const wchar_t more[] = L"Ещё\0";
  const LRESULT string = SendMessageW(toolbar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(more));
  TBBUTTON button{};
  button.iBitmap = kOverflowImage;
  button.idCommand = kOverflowCommand;
  button.fsState = TBSTATE_ENABLED;
  button.fsStyle = BTNS_BUTTON;
  button.iString = string;
  SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
  SendMessageW(toolbar, TB_HIDEBUTTON, kOverflowCommand, TRUE);
  restyle_toolbar(toolbar, *state);
}

void restyle_toolbar(HWND toolbar, ContextToolbarState& state) {
  const int dpi = static_cast<int>(window_dpi(toolbar));
  const bool labels = toolbar_labels_shown() && !state.icons_only;
  const int style = current_interface_style();
  if (dpi == state.dpi && style == state.interface_style && labels == state.labels) return;
  state.dpi = dpi;
  state.interface_style = style;
  state.labels = labels;
  const auto count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  std::vector<TBBUTTON> buttons(static_cast<size_t>(std::max(0, count)));
  for (int i = 0; i < count; ++i)
    SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&buttons[i]));
  for (int i = count - 1; i >= 0; --i) SendMessageW(toolbar, TB_DELETEBUTTON, i, 0);
  LONG_PTR window_style = GetWindowLongPtrW(toolbar, GWL_STYLE);
  window_style = labels ? (window_style | TBSTYLE_LIST) : (window_style & ~TBSTYLE_LIST);
  SetWindowLongPtrW(toolbar, GWL_STYLE, window_style);
  SendMessageW(toolbar, TB_SETMAXTEXTROWS, labels ? 1 : 0, 0);
  const ToolbarMetrics m = toolbar_button_metrics(style, labels, dpi);
  if (HIMAGELIST images = toolbar_image_set(style, dpi, m.image_size, 0)) {
    SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    state.image_set = images;
    SendMessageW(toolbar, TB_SETDISABLEDIMAGELIST, 0,
                 reinterpret_cast<LPARAM>(toolbar_image_set(style, dpi, m.image_size, 1)));
  }
  SendMessageW(toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
  SendMessageW(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(m.image_size, m.image_size));
  SendMessageW(toolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(m.button_height, m.button_height));
  const int narrow = std::max(1, (2 * m.button_height + 1) / 3);
  SendMessageW(toolbar, TB_SETBUTTONWIDTH, 0, MAKELPARAM(narrow, 0x7FFF));
  SendMessageW(toolbar, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               FALSE);
  SendMessageW(toolbar, TB_SETPADDING, 0, MAKELPARAM(0, 0));
  if (!buttons.empty())
    SendMessageW(toolbar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  for (int i = 0; i < count; ++i) {
    const TBBUTTON& button = buttons[static_cast<size_t>(i)];
    if ((button.fsStyle & BTNS_SEP) != 0) continue;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_BYINDEX | TBIF_IMAGE | TBIF_STYLE | TBIF_SIZE;
    info.iImage = button.iBitmap;
    info.fsStyle = button.fsStyle;
    if (labels && button.idCommand != kOverflowCommand) {
      info.fsStyle |= BTNS_SHOWTEXT;
      const int width =
          text_width(button_text(toolbar, button.idCommand)) + MulDiv(20, dpi, 96) + m.image_size;
      info.cx = static_cast<WORD>(std::max(m.button_height, width));
    } else {
      info.cx = static_cast<WORD>(
          button.idCommand == 1317 || button.idCommand == 1318 ? narrow : m.button_height);
    }
    SendMessageW(toolbar, TB_SETBUTTONINFOW, i, reinterpret_cast<LPARAM>(&info));
  }
  SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
}

int layout_context_toolbar(HWND toolbar, HWND companion, int x, int y, int available,
                           int trailing_reserve_1, int minimum_height, int trailing_reserve_2,
                           int maximum_companion_width) {
  ContextToolbarState* state = context_toolbar_state(toolbar);
  if (state == nullptr) return 0;
  if ((GetWindowLongPtrW(toolbar, GWL_STYLE) & WS_VISIBLE) == 0) {
    if (companion != nullptr && IsWindow(companion)) ShowWindow(companion, SW_HIDE);
    return 0;
  }
  if (companion != nullptr && IsWindow(companion)) ShowWindow(companion, SW_SHOWNA);
  restyle_toolbar(toolbar, *state);
  for (int command : state->overflow) SendMessageW(toolbar, TB_HIDEBUTTON, command, FALSE);
  state->overflow.clear();
  SendMessageW(toolbar, TB_HIDEBUTTON, kOverflowCommand, TRUE);

  ToolbarRowInput input;
  input.metrics = toolbar_button_metrics(state->interface_style, state->labels, state->dpi);
  input.dpi = static_cast<int32_t>(window_dpi(toolbar));
  input.has_companion = companion != nullptr && IsWindow(companion);
  input.available = available;
  input.trailing_reserve_1 = trailing_reserve_1;
  input.trailing_reserve_2 = trailing_reserve_2;
  input.minimum_height = minimum_height;
  input.maximum_companion_width = maximum_companion_width;
  std::vector<int> commands;
  const auto count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TBBUTTON button{};
    SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
    if ((button.fsState & TBSTATE_HIDDEN) != 0 || button.idCommand == kOverflowCommand) continue;
    RECT r{};
    SendMessageW(toolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    input.items.push_back(
        {std::max<int32_t>(1, r.right - r.left), (button.fsStyle & BTNS_SEP) != 0});
    commands.push_back(button.idCommand);
  }
  const ToolbarRowPlan plan = plan_toolbar_row(input);
  for (size_t i = 0; i < commands.size(); ++i) {
    if (!plan.overflow[i]) continue;
    state->overflow.push_back(commands[i]);
    SendMessageW(toolbar, TB_HIDEBUTTON, commands[i], TRUE);
  }
  SendMessageW(toolbar, TB_HIDEBUTTON, kOverflowCommand, plan.shows_overflow_button ? FALSE : TRUE);
  SetWindowPos(toolbar, nullptr, x, y, plan.toolbar_width, plan.height,
               SWP_NOACTIVATE | SWP_NOZORDER);
  SendMessageW(toolbar, WM_SIZE, SIZE_RESTORED, MAKELPARAM(plan.toolbar_width, plan.height));
  if (input.has_companion) {
    SetWindowPos(companion, nullptr, x + plan.companion_x,
                 y + (plan.height - plan.companion_height) / 2, plan.companion_width,
                 plan.companion_height, SWP_NOACTIVATE);
  }
  return plan.height;
}

bool show_context_toolbar_overflow(HWND owner, int command, HWND toolbar) {
  ContextToolbarState* state = context_toolbar_state(toolbar);
  if (command != kOverflowCommand || state == nullptr) return false;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return true;
  for (int id : state->overflow) {
    const std::wstring text = button_text(toolbar, id);
    const bool enabled = SendMessageW(toolbar, TB_ISBUTTONENABLED, id, 0) != 0;
    AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), static_cast<UINT_PTR>(id),
                text.c_str());
  }
  ++open_popup_menus();
  RECT r{};
  GetWindowRect(toolbar, &r);
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD, r.left, r.bottom, 0, owner, nullptr);
  DestroyMenu(menu);
  if (chosen != 0)
    SendMessageW(owner, WM_COMMAND, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(toolbar));
  --open_popup_menus();
  return true;
}

bool context_toolbar_info_tip(NMTBGETINFOTIPW* tip) {
  if (tip == nullptr || tip->hdr.code != TBN_GETINFOTIPW) return false;
  if (context_toolbar_state(tip->hdr.hwndFrom) == nullptr) return false;
  if (tip->pszText == nullptr || tip->cchTextMax <= 0) return false;
  const std::wstring text = button_text(tip->hdr.hwndFrom, tip->iItem);
  const size_t room = static_cast<size_t>(tip->cchTextMax) - 1;
  const size_t length = std::min(room, text.size());
  std::copy_n(text.c_str(), length, tip->pszText);
  tip->pszText[length] = L'\0';
  return true;
}

LRESULT CALLBACK toolbar_key_forwarding_proc(HWND window, UINT message, WPARAM w, LPARAM l,
                                             UINT_PTR id, DWORD_PTR data) {
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      const bool ctrl = GetKeyState(VK_CONTROL) < 0;
      const bool alt = GetKeyState(VK_MENU) < 0;
      const bool paging =
          !ctrl && !alt && (w == VK_PRIOR || w == VK_NEXT || w == VK_LEFT || w == VK_RIGHT);
      const bool zoom =
          ctrl && !alt &&
          (w == 'P' || w == VK_OEM_PLUS || w == VK_OEM_MINUS || w == VK_ADD || w == VK_SUBTRACT);
      if (paging || zoom) return SendMessageW(GetParent(window), message, w, l);
      break;
    }
    case WM_MOUSEWHEEL:
      return SendMessageW(GetParent(window), message, w, l);
    case WM_NCDESTROY: {
      RemoveWindowSubclass(window, toolbar_key_forwarding_proc, id);
      const LRESULT result = DefSubclassProc(window, message, w, l);
      if (data != 0) ImageList_Destroy(reinterpret_cast<HIMAGELIST>(data));
      return result;
    }
    default:
      break;
  }
  return DefSubclassProc(window, message, w, l);
}

}  // namespace pelmora77::presentation
