// The launcher's list box of bases and the add/edit dialog over the legacy platform's list.
#include <windows.h>
#include <shlobj.h>

#include "app/launcher/base_list.h"
#include "app/launcher/user_registry.h"
#include "app/launcher/win32/launcher_window.h"
#include "app/presentation/win32/modal_scope.h"
#include "app/presentation/win32/native_controls.h"
#include "app/presentation/win32/window_factory.h"

namespace pelmora77 {
namespace {

constexpr wchar_t kEditorClass[] = L"Pelmora77DatabaseEditor";
constexpr int kTitleEditId = 1101;
constexpr int kPathEditId = 1102;
constexpr int kBrowseId = 1103;
constexpr int kOkId = 1104;
constexpr int kCancelId = 1105;
constexpr int kTitleLabelId = 1106;
constexpr int kPathLabelId = 1107;

std::wstring wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
std::u16string u16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

std::wstring window_text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(std::max(0, length)) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(0, copied)));
  return text;
}

struct EditorContext {
  BaseEntry old_entry;
  BaseEntry new_entry;
  bool confirmed = false;
};

void layout_database_editor(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  auto s = [window](int v) { return presentation::scale_for_window_dpi(window, v); };
  const int margin = s(12), label = s(72), gap = s(8), row_gap = s(10), row = s(24);
  const int button_w = s(78), button_h = s(26), browse_w = s(34);
  const int field_x = margin + label + gap;
  const int title_w = std::max(s(160), static_cast<int>(client.right) - field_x - margin);
  const int path_w = std::max(s(100), title_w - browse_w - gap);
  auto place = [window](int id, int x, int y, int w, int h) {
    SetWindowPos(GetDlgItem(window, id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(kTitleLabelId, margin, margin + s(2), label, row);
  place(kTitleEditId, field_x, margin, title_w, row);
  const int path_y = margin + row + row_gap;
  place(kPathLabelId, margin, path_y + s(2), label, row);
  place(kPathEditId, field_x, path_y, path_w, row);
  place(kBrowseId, field_x + path_w + gap, path_y, browse_w, row);
  const int buttons_y = path_y + row + s(14);
  const int cancel_x = std::max(margin, static_cast<int>(client.right) - button_w - margin);
  place(kCancelId, cancel_x, buttons_y, button_w, button_h);
  place(kOkId, cancel_x - button_w - gap, buttons_y, button_w, button_h);
}

void suggest_base_title(HWND title_edit, HWND path_edit) {
  wchar_t path[261] = {};
  GetWindowTextW(path_edit, path, 261);
  if (GetWindowTextLengthW(title_edit) > 0) return;
  const std::u16string suggestion = suggested_base_title(u16(path));
  if (!suggestion.empty()) SetWindowTextW(title_edit, wide(suggestion).c_str());
}

void browse_for_base_folder(HWND window) {
  BROWSEINFOW info{};
  info.hwndOwner = window;
  info.lpszTitle = L"Каталог информационной базы";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
  if (item == nullptr) return;
  wchar_t path[MAX_PATH] = {};
  if (SHGetPathFromIDListW(item, path)) {
    SetDlgItemTextW(window, kPathEditId, path);
    suggest_base_title(GetDlgItem(window, kTitleEditId), GetDlgItem(window, kPathEditId));
  }
  CoTaskMemFree(item);
}

void close_editor(HWND window) {
  presentation::end_modal_scope(window, true);
  DestroyWindow(window);
}

void confirm_editor(HWND window, EditorContext& context) {
  std::wstring title = window_text(GetDlgItem(window, kTitleEditId));
  std::wstring path = window_text(GetDlgItem(window, kPathEditId));
  if (path.empty()) {
    presentation::show_message_box(window, L"Укажите каталог информационной базы.",
                                   L"Информационная база", MB_OK | MB_ICONWARNING);
    return;
  }
  if (title.empty()) title = wide(suggested_base_title(u16(path)));
  if (title.empty()) title = path;
  context.new_entry = {u16(path), u16(title)};
  context.confirmed = true;
  close_editor(window);
}

LRESULT CALLBACK editor_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* context = reinterpret_cast<EditorContext*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(
          window, GWLP_USERDATA,
          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
      break;
    case WM_CREATE: {
      auto* ctx = reinterpret_cast<EditorContext*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      auto make = [window](DWORD ex, const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
        return presentation::create_native_control(
            ex, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
      };
      make(0, L"STATIC", L"Название:", SS_NOPREFIX, kTitleLabelId);
      HWND title = make(WS_EX_CLIENTEDGE, L"EDIT", wide(ctx->old_entry.title).c_str(),
                        ES_AUTOHSCROLL | WS_TABSTOP, kTitleEditId);
      make(0, L"STATIC", L"Каталог:", SS_NOPREFIX, kPathLabelId);
      HWND path = make(WS_EX_CLIENTEDGE, L"EDIT", wide(ctx->old_entry.path).c_str(),
                       ES_AUTOHSCROLL | WS_TABSTOP, kPathEditId);
      make(0, L"BUTTON", L"...", WS_TABSTOP, kBrowseId);
      make(0, L"BUTTON", L"ОК", WS_TABSTOP | BS_DEFPUSHBUTTON, kOkId);
      make(0, L"BUTTON", L"Отмена", WS_TABSTOP, kCancelId);
      presentation::install_edit_selection_behavior(title);
      presentation::install_edit_selection_behavior(path);
      presentation::apply_font_to_owned_tree(window, presentation::ui_font_for_window(window));
      layout_database_editor(window);
      SetFocus(title);
      return 0;
    }
    case WM_SIZE:
      layout_database_editor(window);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case kBrowseId:
          browse_for_base_folder(window);
          return 0;
        case kOkId:
        case IDOK:
          confirm_editor(window, *context);
          return 0;
        case kCancelId:
        case IDCANCEL:
          close_editor(window);
          return 0;
        case kPathEditId:
          if (HIWORD(w) == EN_KILLFOCUS)
            suggest_base_title(GetDlgItem(window, kTitleEditId), reinterpret_cast<HWND>(l));
          return 0;
        default:
          break;
      }
      break;
    case WM_CLOSE:
      close_editor(window);
      return 0;
    case WM_DESTROY:
      save_window_placement(window, L"launcher.database-editor");
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace

bool database_editor_dialog(HWND owner, const BaseEntry& old_entry, BaseEntry& new_entry) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = editor_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = presentation::interface_style_background_brush();
  window_class.lpszClassName = kEditorClass;
  if (!RegisterClassW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  EditorContext context;
  context.old_entry = old_entry;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
  const SIZE size = adjust_window_rect_for_dpi(owner, 520, 112, style, WS_EX_DLGMODALFRAME, false);
  HWND window = presentation::create_window(
      presentation::kDialogWindow, L"database-editor", WS_EX_DLGMODALFRAME, kEditorClass,
      L"Информационная база", style, CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, owner, nullptr,
      nullptr, &context);
  if (window == nullptr) return false;
  RECT client{};
  GetClientRect(window, &client);
  presentation::center_window_on_owner(window, owner, client.right, client.bottom);
  ShowWindow(window, SW_SHOWNORMAL);
  presentation::run_modal_dialog_loop(window, owner, true);
  if (!context.confirmed) return false;
  new_entry = context.new_entry;
  return true;
}

void refill_base_list(State& state, const std::u16string& preferred_path) {
  state.bases = read_legacy_base_list(user_registry());
  HWND list = control(state, kBaseListId);
  if (list == nullptr) return;
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const std::u16string preferred =
      preferred_path.empty() ? read_settings_text(user_registry(), u"LauncherLastDatabasePath")
                             : preferred_path;
  for (size_t i = 0; i < state.bases.size(); ++i) {
    const std::wstring title = wide(state.bases[i].title);
    const LRESULT row =
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.c_str()));
    if (row >= 0)
      SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(i));
  }
  const int32_t row = preferred_base_row(state.bases, preferred);
  if (row >= 0) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  SendMessageW(static_cast<HWND>(state.launcher_window), WM_COMMAND,
               MAKEWPARAM(kBaseListId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

void edit_base_entry(State& state, bool edit_selected) {
  HWND owner = static_cast<HWND>(state.launcher_window);
  BaseEntry old_entry;
  bool has_old = false;
  const LRESULT row = SendMessageW(control(state, kBaseListId), LB_GETCURSEL, 0, 0);
  if (edit_selected && row >= 0 && static_cast<size_t>(row) < state.bases.size()) {
    old_entry = state.bases[static_cast<size_t>(row)];
    has_old = true;
  }
  BaseEntry new_entry;
  if (!database_editor_dialog(owner, old_entry, new_entry)) return;
  const BaseSaveResult result =
      save_legacy_base_entry(user_registry(), has_old ? &old_entry : nullptr, new_entry);
  if (result.outcome == BaseSaveOutcome::save_failed) {
    SetLastError(result.error);
    presentation::show_message_box(owner, format_last_error_text(L"Не удалось сохранить базу"),
                                   L"Информационная база", MB_OK | MB_ICONERROR);
    return;
  }
  if (result.outcome == BaseSaveOutcome::saved_old_kept) {
    presentation::show_message_box(
        owner, L"Новая запись сохранена, но старую запись списка удалить не удалось.",
        L"Информационная база", MB_OK | MB_ICONWARNING);
  }
  refill_base_list(state, new_entry.path);
}

}  // namespace pelmora77
