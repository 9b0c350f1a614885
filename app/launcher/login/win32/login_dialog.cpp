// The login window: the user choice, the password, and the check on "Войти". The typed password
// lives only in the buffers of one check, which are wiped before the check returns; the edit is
// emptied at once, and an accepted password leaves here only protected. After a refusal "Войти"
// stays disabled for the pause of the login throttle.
#include "app/launcher/login/win32/login_dialog.h"

#include <algorithm>

#include "app/launcher/state/user_registry.h"
#include "app/launcher/state/win32/session_hooks.h"
#include "app/launcher/window/win32/control_colours.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/presentation/win32/modal_scope.h"
#include "app/presentation/win32/native_controls.h"
#include "app/presentation/win32/paint_batch.h"
#include "app/presentation/win32/window_factory.h"

namespace pelmora77 {
namespace {

constexpr UINT_PTR kRetryTimer = 1;
constexpr wchar_t kLoginCaption[] = L"Pelmora: вход";

LoginDialogContext* current_login = nullptr;

std::wstring wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

bool is_checked(HWND button) {
  return button != nullptr && SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
void set_checked(HWND button, bool checked) {
  if (button != nullptr)
    SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

HWND make_control(HWND window, DWORD ex_style, const wchar_t* class_name, const wchar_t* text,
                  DWORD style, int id) {
  return presentation::create_native_control(
      ex_style, class_name, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Keeping the authorization implies collapsing it to the tray.
void refresh_dialog_tray_controls(const LoginDialogContext& context) {
  if (context.keep_authorization == nullptr) return;
  EnableWindow(context.keep_authorization, TRUE);
  SetWindowTextW(context.collapse_to_tray, L"Свернуть авторизацию в трей");
  const bool keep = is_checked(context.keep_authorization);
  if (keep) set_checked(context.collapse_to_tray, true);
  EnableWindow(context.collapse_to_tray, keep ? FALSE : TRUE);
}

bool has_choices(const LoginDialogContext& context) {
  return SendMessageW(context.user_combo, CB_GETCOUNT, 0, 0) > 0;
}

void update_enter_button(const LoginDialogContext& context) {
  const bool waiting = login_throttle().remaining(GetTickCount64()) != 0;
  EnableWindow(context.enter_button, has_choices(context) && !waiting ? TRUE : FALSE);
}

void fill_user_combo(const LoginDialogContext& context) {
  const std::vector<LoginChoice> choices = login_choices(context.users);
  for (const LoginChoice& choice : choices) {
    const std::wstring text = wide(choice.text);
    const LRESULT line =
        SendMessageW(context.user_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (line >= 0) {
      SendMessageW(context.user_combo, CB_SETITEMDATA, static_cast<WPARAM>(line),
                   static_cast<LPARAM>(choice.index));
    }
  }
  const auto selected = preselected_choice(choices, context.users, context.preferred_login);
  if (selected) SendMessageW(context.user_combo, CB_SETCURSEL, *selected, 0);
}

void create_login_controls(LoginDialogContext& context) {
  HWND window = context.window;
  const std::wstring base = L"Информационная база: " + wide(context.base_title);
  context.base_label = make_control(window, 0, L"STATIC", base.c_str(), SS_NOPREFIX, -1);
  context.user_label = make_control(window, 0, L"STATIC", L"Пользователь:", 0, -1);
  context.user_combo = make_control(window, 0, L"COMBOBOX", L"",
                                    CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, kLoginUserComboId);
  context.password_label = make_control(window, 0, L"STATIC", L"Пароль:", 0, -1);
  context.password_edit =
      make_control(window, WS_EX_CLIENTEDGE, L"EDIT", L"",
                   ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, kLoginPasswordEditId);
  presentation::install_edit_selection_behavior(context.password_edit);
  context.hint = make_control(
      window, 0, L"STATIC",
      L"После входа будет открыт интерфейс и применён профиль прав выбранного пользователя.", 0,
      -1);
  context.enter_button = make_control(window, 0, L"BUTTON", L"Войти", BS_DEFPUSHBUTTON | WS_TABSTOP,
                                      kLoginEnterButtonId);
  context.cancel_button =
      make_control(window, 0, L"BUTTON", L"Отмена", WS_TABSTOP, kLoginCancelButtonId);
  fill_user_combo(context);
  if (State* state = context.external_report_state) {
    ShowWindow(context.hint, SW_HIDE);
    context.collapse_to_tray = make_control(window, 0, L"BUTTON", L"Свернуть авторизацию в трей",
                                            BS_AUTOCHECKBOX | WS_TABSTOP, kLoginCollapseToTrayId);
    context.keep_authorization =
        make_control(window, 0, L"BUTTON", L"Сохранять авторизацию до выхода из Windows",
                     BS_AUTOCHECKBOX | WS_TABSTOP, kLoginKeepAuthorizationId);
    set_checked(context.collapse_to_tray,
                is_checked(static_cast<HWND>(state->controls.collapse_tray_check)));
    set_checked(context.keep_authorization,
                is_checked(static_cast<HWND>(state->controls.keep_authorization_check)));
    refresh_dialog_tray_controls(context);
  }
  presentation::apply_font_to_owned_tree(window, presentation::ui_font_for_window(window));
  layout_login_dialog(context);
  update_enter_button(context);
  // A pause left by a refusal in an earlier login window still holds; its end enables "Войти".
  const uint32_t wait = login_throttle().remaining(GetTickCount64());
  if (wait != 0 && SetTimer(window, kRetryTimer, wait, nullptr) == 0) {
    login_throttle().record_acceptance();
    update_enter_button(context);
  }
  SetFocus(context.password_edit);
}

void end_dialog(LoginDialogContext& context) {
  const State* state = current_state();
  presentation::end_modal_scope(context.window, state == nullptr || !state->session_ending);
  DestroyWindow(context.window);
}

// Overwrites what the edit shows before emptying it, so that its own buffer keeps no password.
void empty_password_edit(HWND edit) {
  const int length = GetWindowTextLengthW(edit);
  if (length > 0) SetWindowTextW(edit, std::wstring(static_cast<size_t>(length), L'*').c_str());
  SetWindowTextW(edit, L"");
}

std::u16string read_password(HWND edit) {
  const int length = GetWindowTextLengthW(edit);
  std::u16string password(static_cast<size_t>(std::max(0, length)) + 1, u'\0');
  const int copied = GetWindowTextW(edit, reinterpret_cast<wchar_t*>(password.data()),
                                    static_cast<int>(password.size()));
  // Shrinking keeps the buffer, so the wipe after the check reaches every unit.
  password.resize(static_cast<size_t>(std::clamp(copied, 0, length)));
  return password;
}

void copy_tray_choices_to_launcher(const LoginDialogContext& context) {
  State* state = context.external_report_state;
  if (state == nullptr) return;
  state->collapse_to_tray = is_checked(context.collapse_to_tray);
  state->keep_authorization = is_checked(context.keep_authorization);
  refresh_tray_controls(*state);
}

void try_login(LoginDialogContext& context) {
  if (login_throttle().remaining(GetTickCount64()) != 0) return;
  const LRESULT line = SendMessageW(context.user_combo, CB_GETCURSEL, 0, 0);
  const int64_t index = line >= 0
                            ? static_cast<int64_t>(SendMessageW(context.user_combo, CB_GETITEMDATA,
                                                                static_cast<WPARAM>(line), 0))
                            : -1;
  std::u16string password = read_password(context.password_edit);
  context.result = authenticate_user(context.users, index, password);  // wipes password
  empty_password_edit(context.password_edit);
  if (context.result.status == kAuthenticationAccepted) {
    login_throttle().record_acceptance();
    copy_tray_choices_to_launcher(context);
    end_dialog(context);
    return;
  }
  login_throttle().record_refusal(GetTickCount64());
  EnableWindow(context.enter_button, FALSE);
  presentation::show_message_box(context.window, wide(context.result.message), kLoginCaption,
                                 MB_OK | MB_ICONWARNING);
  if (!IsWindow(context.window)) return;
  const uint32_t wait = login_throttle().remaining(GetTickCount64());
  if (wait != 0 && SetTimer(context.window, kRetryTimer, wait, nullptr) == 0) {
    login_throttle().record_acceptance();  // no timer would end the pause: do not lock out
  }
  update_enter_button(context);
  SetFocus(context.password_edit);
}

void cancel_login(LoginDialogContext& context) {
  context.result = AuthenticationResult();
  empty_password_edit(context.password_edit);
  end_dialog(context);
}

LoginDialogContext* context_of(HWND window) {
  return reinterpret_cast<LoginDialogContext*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace

void layout_login_dialog(LoginDialogContext& context) {
  HWND window = context.window;
  if (window == nullptr) return;
  RECT client{};
  GetClientRect(window, &client);
  auto s = [window](int v) { return presentation::scale_for_window_dpi(window, v); };
  const int margin = s(12), label = s(98), gap = s(8), row_gap = s(8), field_h = s(24);
  const int label_h = s(20), button_w = s(78), button_h = s(26);
  const int content_w = std::max(1, static_cast<int>(client.right) - 2 * margin);
  const int field_x = margin + label + gap;
  const int field_w = std::max(s(160), content_w - label - gap);
  auto place = [](HWND control, int x, int y, int w, int h) {
    if (control != nullptr)
      SetWindowPos(control, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  int y = margin;
  place(context.base_label, margin, y, content_w, label_h);
  y += label_h + row_gap;
  place(context.user_label, margin, y + s(2), label, label_h);
  place(context.user_combo, field_x, y, field_w, s(140));
  y += field_h + row_gap;
  place(context.password_label, margin, y + s(2), label, label_h);
  place(context.password_edit, field_x, y, field_w, field_h);
  y += field_h + row_gap;
  int block_end = 0;
  if (context.keep_authorization != nullptr) {
    place(context.collapse_to_tray, margin, y, content_w, label_h);
    const int keep_y = y + s(4) + label_h;
    place(context.keep_authorization, margin, keep_y, content_w, label_h);
    block_end = keep_y + label_h;
  } else {
    place(context.hint, margin, y, content_w, s(34));
    block_end = y + s(34);
  }
  const int buttons_y = block_end + gap;
  const int cancel_x = std::max(margin, static_cast<int>(client.right) - button_w - margin);
  place(context.cancel_button, cancel_x, buttons_y, button_w, button_h);
  place(context.enter_button, cancel_x - button_w - gap, buttons_y, button_w, button_h);
}

LRESULT CALLBACK user_login_window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (const auto [result, handled] = paint_control_background(message, w, l); handled) {
    return result;
  }
  LoginDialogContext* context = context_of(window);
  switch (message) {
    case WM_NCCREATE:
      context =
          static_cast<LoginDialogContext*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(context));
      break;
    case WM_CREATE:
      if (context == nullptr) return -1;
      current_login = context;
      context->window = window;
      create_login_controls(*context);
      return 0;
    case WM_SIZE:
      if (context != nullptr) layout_login_dialog(*context);
      return 0;
    case WM_DPICHANGED:
      presentation::set_window_rect(window, *reinterpret_cast<const RECT*>(l));
      presentation::apply_font_to_owned_tree(window, presentation::ui_font_for_window(window));
      if (context != nullptr) layout_login_dialog(*context);
      presentation::invalidate_owner_tree(window);
      return 0;
    case WM_TIMER:
      if (w == kRetryTimer && context != nullptr) {
        if (login_throttle().remaining(GetTickCount64()) != 0) return 0;
        KillTimer(window, kRetryTimer);
        update_enter_button(*context);
      }
      return 0;
    case WM_COMMAND:
      if (context == nullptr) return 0;
      switch (LOWORD(w)) {
        case kLoginEnterButtonId:
          try_login(*context);
          break;
        case IDCANCEL:
        case kLoginCancelButtonId:
          cancel_login(*context);
          break;
        case kLoginKeepAuthorizationId:
          refresh_dialog_tray_controls(*context);
          break;
        default:
          break;
      }
      return 0;
    case WM_CLOSE:
      if (context != nullptr) cancel_login(*context);
      return 0;
    case WM_DESTROY:
      KillTimer(window, kRetryTimer);
      save_window_placement(window, L"launcher.user-login");
      if (current_login == context) current_login = nullptr;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

LoginOutcome own_runtime_login(HWND owner, const BaseEntry& entry, UserList users,
                               State* external_report_state) {
  LoginOutcome outcome;
  static bool class_known = false;
  if (!class_known) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = user_login_window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = presentation::interface_style_background_brush();
    window_class.lpszClassName = kLoginWindowClass;
    class_known = RegisterClassW(&window_class) != 0;
  }
  if (!class_known) {
    outcome.message = u"Не удалось открыть окно входа собственного runtime.";
    return outcome;
  }
  if (!users.loaded) {
    outcome.message = u"Файл usrdef\\users.usr не распознан: " + users.error;
    return outcome;
  }
  LoginDialogContext context;
  context.base_title = entry.title;
  context.preferred_login = preferred_login_for_base(user_registry(), entry.path);
  context.users = std::move(users);
  context.external_report_state = external_report_state;

  constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;
  const SIZE size = adjust_window_rect_for_dpi(
      owner, 414, external_report_state != nullptr ? 191 : 181, kStyle, 0, false);
  const RECT rect = place_launcher_dialog(owner, L"launcher.user-login", size.cx, size.cy);
  HWND window = presentation::create_window(
      presentation::kDialogWindow, L"own-runtime-login", 0, kLoginWindowClass, L"Вход в Pelmora",
      kStyle, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, owner, nullptr,
      nullptr, &context);
  if (window == nullptr) {
    outcome.message = u"Не удалось открыть окно входа собственного runtime.";
    return outcome;
  }
  ShowWindow(window, SW_SHOW);
  if (owner != nullptr) ShowWindow(owner, SW_HIDE);
  UpdateWindow(window);
  presentation::run_modal_dialog_loop(window, owner, true);
  if (current_login == &context) current_login = nullptr;

  outcome.status = context.result.status;
  outcome.message = std::move(context.result.message);
  outcome.user = std::move(context.result.user);
  outcome.password = std::move(context.result.password);
  return outcome;
}

}  // namespace pelmora77
