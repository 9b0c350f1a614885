// The modal text editor: its class, its window procedure and the close handling that fills the
// result for open_text_editor.
#include "app/shell/win32/text_editor_window.h"

#include <algorithm>
#include <mutex>

#include "app/presentation/win32/modal_scope.h"
#include "app/presentation/win32/window_factory.h"
#include "core/text/text.h"

namespace pelmora77 {
namespace {

constexpr wchar_t kEditorCaption[] = L"Pelmora: Текст";

// The window's state, living on the opener's stack for the modal loop.
struct TextEditorWindowState {
  module::TextEditorRequest request;
  module::TextEditorResult result;
  HWND edit = nullptr;
  HWND button = nullptr;
  std::u16string shown;  // the lines joined with CR LF
};

TextEditorWindowState* editor_state(HWND window) {
  return reinterpret_cast<TextEditorWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

const wchar_t* editor_wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string edit_text(HWND edit) {
  const int length = GetWindowTextLengthW(edit);
  if (length <= 0) return {};
  std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(edit, buffer.data(), length + 1);
  buffer.resize(static_cast<size_t>(std::max(copied, 0)));
  return std::u16string(buffer.begin(), buffer.end());
}

// The lines in UTF-8; false when a line cannot be converted (a lone surrogate).
bool editor_lines_as_utf8(const std::u16string& text, std::vector<std::string>& lines) {
  lines.clear();
  for (const std::u16string& line : split_editor_lines(text)) {
    std::string converted = utf16_to_utf8(line);
    if (converted.empty() && !line.empty()) return false;
    lines.push_back(std::move(converted));
  }
  return true;
}

void close_editor(HWND window, TextEditorWindowState& state) {
  const std::u16string text = state.edit != nullptr ? edit_text(state.edit) : state.shown;
  std::vector<std::string> lines;
  if (!editor_lines_as_utf8(text, lines)) {
    presentation::show_message_box(window, L"Не удалось преобразовать текст редактора в UTF-8.",
                                   kEditorCaption, MB_OK | MB_ICONERROR);
    return;
  }
  bool save = false;
  if (!state.request.file_path.empty()) {
    const int answer =
        presentation::show_message_box(window, L"Сохранить текст в указанный файл?", kEditorCaption,
                                       MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    save = answer == IDYES;
  }
  state.result.accepted = true;
  state.result.save_to_file = save;
  if (!state.request.read_only && text != state.shown) {
    state.result.changed = true;
    state.result.lines = std::move(lines);
  }
  state.result.code = "ok";
  DestroyWindow(window);
}

void lay_out_editor(const TextEditorWindowState& state, int width, int height) {
  if (state.edit != nullptr) {
    MoveWindow(state.edit, 8, 8, std::max(width - 16, 1), std::max(height - 50, 1), TRUE);
  }
  if (state.button != nullptr) {
    MoveWindow(state.button, std::max(width - 98, 8), std::max(height - 34, 8), 90, 26, TRUE);
  }
}

void create_editor_children(HWND window, TextEditorWindowState& state) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL |
                ES_WANTRETURN;
  if (state.request.read_only) style |= ES_READONLY;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  state.edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", style, 0, 0, 1, 1, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextEditorEditId)),
                               instance, nullptr);
  state.button = CreateWindowExW(
      0, L"BUTTON", L"Закрыть", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 1, 1,
      window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextEditorCloseId)), instance, nullptr);
  const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
  if (state.edit != nullptr) {
    // The editor shows long lists; the edit's default limit of 32K characters is too small.
    SendMessageW(state.edit, EM_LIMITTEXT, 0, 0);
    SendMessageW(state.edit, WM_SETFONT, font, FALSE);
    SetWindowTextW(state.edit, editor_wide(state.shown));
  }
  if (state.button != nullptr) SendMessageW(state.button, WM_SETFONT, font, FALSE);
  RECT client{};
  GetClientRect(window, &client);
  lay_out_editor(state, client.right, client.bottom);
}

LRESULT CALLBACK text_editor_window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  TextEditorWindowState* state = editor_state(window);
  if (state == nullptr) return DefWindowProcW(window, message, w, l);
  switch (message) {
    case WM_CREATE:
      create_editor_children(window, *state);
      return 0;
    case WM_SIZE:
      lay_out_editor(*state, LOWORD(l), HIWORD(l));
      return 0;
    case WM_SETFOCUS:
      if (state->edit != nullptr) SetFocus(state->edit);
      return 0;
    case WM_COMMAND:
      if (LOWORD(w) == kTextEditorCloseId || LOWORD(w) == IDCANCEL) {
        close_editor(window, *state);
        return 0;
      }
      break;
    case WM_CLOSE:
      close_editor(window, *state);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace

std::vector<std::u16string> split_editor_lines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  std::u16string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit != u'\r' && unit != u'\n') {
      line += unit;
      continue;
    }
    if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    lines.push_back(std::move(line));
    line.clear();
  }
  lines.push_back(std::move(line));
  return lines;
}

bool register_text_editor_class() {
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = text_editor_window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kTextEditorClass;
    registered = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  });
  return registered;
}

module::TextEditorResult open_text_editor(HWND owner, const module::TextEditorRequest& request) {
  module::TextEditorResult failed;
  if (!register_text_editor_class()) {
    failed.code = "text-editor-class-unavailable";
    return failed;
  }
  TextEditorWindowState state;
  state.request = request;
  for (size_t i = 0; i < request.lines.size(); ++i) {
    if (i != 0) state.shown += u"\r\n";
    state.shown += utf8_to_utf16(request.lines[i]);
  }
  const std::u16string title = request.title.empty() ? u"Текст" : utf8_to_utf16(request.title);
  if (owner != nullptr && !IsWindow(owner)) owner = nullptr;
  HWND window = presentation::create_window(
      presentation::kDialogWindow, L"runtime-text-editor", WS_EX_DLGMODALFRAME, kTextEditorClass,
      editor_wide(title), WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, CW_USEDEFAULT, CW_USEDEFAULT,
      720, 520, owner, nullptr, GetModuleHandleW(nullptr), &state);
  if (window == nullptr) {
    failed.code = "text-editor-window-create-failed";
    return failed;
  }
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  presentation::run_modal_dialog_loop(window, owner, true);
  return state.result;
}

}  // namespace pelmora77
