// The launcher's list box of bases and the add/edit dialog over the legacy platform's list.
#include <windows.h>
#include <shlobj.h>

#include "app/launcher/bases/base_list.h"
#include "app/launcher/state/user_registry.h"
#include "app/launcher/window/win32/control_colours.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/presentation/win32/modal_scope.h"
#include "app/presentation/win32/native_controls.h"
#include "app/presentation/win32/paint_batch.h"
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

struct EditorContext {
  BaseEntry old_entry;
  BaseEntry new_entry;
  bool accepted = false;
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

std::wstring limited_text(HWND window, int limit) {
  std::wstring text(static_cast<size_t>(limit) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), limit + 1);
  text.resize(static_cast<size_t>(std::max(0, copied)));
  return text;
}

void browse_for_base_folder(HWND window) {
  BROWSEINFOW info{};
  info.hwndOwner = window;
  info.lpszTitle = L"Выберите каталог информационной базы";
  info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
  PIDLIST_ABSOLUTE item = presentation::browse_for_folder(info);
  if (item == nullptr) return;
  wchar_t path[MAX_PATH] = {};
  if (SHGetPathFromIDListW(item, path)) {
    SetDlgItemTextW(window, kPathEditId, path);
    // A name the user already typed is kept.
    if (GetWindowTextLengthW(GetDlgItem(window, kTitleEditId)) == 0) {
      SetDlgItemTextW(window, kTitleEditId, wide(base_folder_name(u16(path))).c_str());
    }
  }
  CoTaskMemFree(item);
}

void close_editor(HWND window) {
  const State* state = current_state();
  presentation::end_modal_scope(window, state == nullptr || !state->closing);
  DestroyWindow(window);
}

void editor_warning(HWND window, const wchar_t* text) {
  presentation::show_message_box(window, text, L"Информационная база", MB_OK | MB_ICONWARNING);
}

void confirm_editor(HWND window, EditorContext& context) {
  const std::wstring title = limited_text(GetDlgItem(window, kTitleEditId), 512);
  const std::wstring path = limited_text(GetDlgItem(window, kPathEditId), 32768);
  if (title.empty() || path.empty()) {
    editor_warning(window, L"Укажите название и каталог.");
    return;
  }
  const std::u16string folder = normalized_base_path(u16(path));
  if (folder.empty() || !is_information_base_folder(folder)) {
    editor_warning(window, L"Выбранный каталог не содержит 1Zu7.MD.");
    return;
  }
  context.new_entry = {folder, u16(title)};
  context.accepted = true;
  close_editor(window);
}

void create_editor_controls(HWND window, const EditorContext& context) {
  auto make = [window](DWORD ex, const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
    return presentation::create_native_control(
        ex, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  };
  make(0, L"STATIC", L"Название:", SS_NOPREFIX, kTitleLabelId);
  HWND title = make(WS_EX_CLIENTEDGE, L"EDIT", wide(context.old_entry.title).c_str(),
                    ES_AUTOHSCROLL | WS_TABSTOP, kTitleEditId);
  make(0, L"STATIC", L"Каталог:", SS_NOPREFIX, kPathLabelId);
  HWND path = make(WS_EX_CLIENTEDGE, L"EDIT", wide(context.old_entry.path).c_str(),
                   ES_AUTOHSCROLL | WS_TABSTOP, kPathEditId);
  make(0, L"BUTTON", L"...", WS_TABSTOP, kBrowseId);
  make(0, L"BUTTON", L"ОК", WS_TABSTOP | BS_DEFPUSHBUTTON, kOkId);
  make(0, L"BUTTON", L"Отмена", WS_TABSTOP, kCancelId);
  presentation::install_edit_selection_behavior(title);
  presentation::install_edit_selection_behavior(path);
  presentation::apply_font_to_owned_tree(window, presentation::ui_font_for_window(window));
  layout_database_editor(window);
  SetFocus(title);
}

LRESULT CALLBACK editor_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (const auto [result, handled] = paint_control_background(message, w, l); handled) {
    return result;
  }
  auto* context = reinterpret_cast<EditorContext*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      context = static_cast<EditorContext*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(context));
      break;
    case WM_CREATE:
      if (context != nullptr) create_editor_controls(window, *context);
      return 0;
    case WM_SIZE:
      layout_database_editor(window);
      return 0;
    case WM_DPICHANGED:
      presentation::set_window_rect(window, *reinterpret_cast<const RECT*>(l));
      presentation::apply_font_to_owned_tree(window, presentation::ui_font_for_window(window));
      layout_database_editor(window);
      presentation::invalidate_window_tree(window);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case kBrowseId:
          browse_for_base_folder(window);
          break;
        case kOkId:
          if (context != nullptr) confirm_editor(window, *context);
          break;
        case kCancelId:
          close_editor(window);
          break;
        default:
          break;
      }
      return 0;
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

UINT owner_or_screen_dpi(HWND owner) {
  if (owner != nullptr && IsWindow(owner)) {
    const UINT dpi = presentation::window_dpi(owner);
    if (dpi != 0) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int pixels = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return pixels < 1 ? 96 : static_cast<UINT>(pixels);
}

RECT work_area_of(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
  }
  return info.rcWork;
}

// The rectangle moved (and, when larger, cut) into the work area.
RECT fit_into(RECT rect, const RECT& work) {
  const LONG width = std::min(rect.right - rect.left, work.right - work.left);
  const LONG height = std::min(rect.bottom - rect.top, work.bottom - work.top);
  const LONG left = std::max(work.left, std::min(rect.left, work.right - width));
  const LONG top = std::max(work.top, std::min(rect.top, work.bottom - height));
  return {left, top, left + width, top + height};
}

}  // namespace

std::u16string normalized_base_path(const std::u16string& path) {
  const std::wstring input = wide(path);
  const DWORD needed = GetFullPathNameW(input.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::u16string();
  std::wstring full(needed, L'\0');
  const DWORD written = GetFullPathNameW(input.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return std::u16string();
  full.resize(written);
  if (!full.empty() && full.back() != L'\\' && full.back() != L'/') full.push_back(L'\\');
  return u16(full);
}

std::u16string base_folder_name(const std::u16string& path) {
  std::u16string trimmed = path;
  while (!trimmed.empty() && (trimmed.back() == u'\\' || trimmed.back() == u'/')) {
    trimmed.pop_back();
  }
  return suggested_base_title(trimmed);
}

RECT place_launcher_dialog(HWND owner, const std::wstring& placement_id, int width, int height) {
  RECT saved{};
  bool maximized = false;
  if (restore_window_placement(placement_id, saved, maximized)) {
    const RECT wanted{saved.left, saved.top, saved.left + width, saved.top + height};
    return fit_into(wanted, work_area_of(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST)));
  }
  const RECT work = work_area_of(owner != nullptr && IsWindow(owner)
                                     ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                                     : MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY));
  const LONG w = std::min<LONG>(width, work.right - work.left);
  const LONG h = std::min<LONG>(height, work.bottom - work.top);
  const LONG left = work.left + (work.right - work.left - w) / 2;
  const LONG top = work.top + (work.bottom - work.top - h) / 2;
  return {left, top, left + w, top + h};
}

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
  const int dpi = static_cast<int>(owner_or_screen_dpi(owner));
  const RECT rect = place_launcher_dialog(owner, L"launcher.database-editor", MulDiv(430, dpi, 96),
                                          MulDiv(165, dpi, 96));
  HWND window = presentation::create_window(
      presentation::kDialogWindow, L"database-editor", 0, kEditorClass, L"Информационная база",
      WS_CAPTION | WS_SYSMENU, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
      owner, nullptr, nullptr, &context);
  if (window == nullptr) return false;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  presentation::run_modal_dialog_loop(window, owner, true);
  if (!context.accepted) return false;
  new_entry = context.new_entry;
  return true;
}

void refill_base_list(State& state, const std::u16string& preferred_path) {
  state.bases = read_legacy_base_list(user_registry());
  HWND list = control(state, kBaseListId);
  if (list == nullptr) return;
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const std::u16string preferred =
      preferred_path.empty() ? read_last_database_path(user_registry()) : preferred_path;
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
