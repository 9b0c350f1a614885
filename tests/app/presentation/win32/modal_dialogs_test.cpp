// Modal windows of the presentation layer driven from inside their own loops: the message box,
// the built-in dialog host with its focus return, and the two standard shell dialogs.
#include "app/presentation/win32/modal_scope.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "app/presentation/win32/native_controls.h"
#include "app/presentation/win32/semantic_icon.h"
#include "tests/app/win32/ui_driver.h"

namespace pelmora77::presentation {
namespace {

using test::thread_window;
using test::UiDriver;

class ModalDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = create_window(kMainWindow, L"test-owner", 0, L"STATIC", L"owner",
                          WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 300, nullptr, nullptr,
                          nullptr, nullptr, make_semantic_icon_argument(2, 4));
    ASSERT_NE(owner, nullptr);
    first = create_child_control(owner, L"EDIT", L"first", WS_TABSTOP, 1, 10, 10, 100, 24);
    second = create_child_control(owner, L"EDIT", L"second", WS_TABSTOP, 2, 10, 50, 100, 24);
    SetForegroundWindow(owner);
    SetFocus(first);
    test::pump_messages();
  }
  void TearDown() override {
    clear_semantic_icon(owner);
    DestroyWindow(owner);
    test::pump_messages();
  }
  HWND owner = nullptr;
  HWND first = nullptr;
  HWND second = nullptr;
};

TEST_F(ModalDialogsTest, MessageBoxTakesTheOwnersColourAndAnswersItsCloseBox) {
  struct Case {
    UINT flags;
    int on_close;
  };
  for (const Case& c : {Case{MB_YESNO | MB_DEFBUTTON2, IDNO}, Case{MB_YESNO, IDYES},
                        Case{MB_OKCANCEL | MB_ICONERROR, IDCANCEL}}) {
    bool escape_sent = false;
    std::optional<SemanticIconDescriptor> colour;
    bool disabled_owner = false;
    UiDriver driver([&] {
      HWND box = thread_window(test::kMessageBoxClass);
      if (box == nullptr) return false;
      if (!escape_sent) {
        RECT client{};
        GetClientRect(box, &client);
        EXPECT_EQ(client.right, scale_for_window_dpi(box, 300)) << "every box is 300 wide";
        colour = semantic_icon_descriptor(box);
        disabled_owner = !IsWindowEnabled(owner);
        // Escape means nothing to the box; it stays open.
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
        escape_sent = true;
        return false;
      }
      PostMessageW(box, WM_CLOSE, 0, 0);
      return true;
    });
    EXPECT_EQ(show_message_box(owner, L"Сохранить изменения?", L"Вопрос", c.flags), c.on_close)
        << c.flags;
    EXPECT_FALSE(driver.timed_out());
    EXPECT_EQ(colour, (SemanticIconDescriptor{2, 2}));
    EXPECT_TRUE(disabled_owner);
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
}

TEST_F(ModalDialogsTest, MessageBoxRefusesHiddenTextsAndShowsClosedAlone) {
  EXPECT_EQ(show_message_box(owner, std::wstring(L"marker\x1D"), nullptr, MB_OK), 0);
  std::wstring shown;
  UiDriver driver([&] {
    HWND box = thread_window(test::kMessageBoxClass);
    if (box == nullptr) return false;
    shown = test::window_text(GetDlgItem(box, 27393));
    PostMessageW(box, WM_COMMAND, 27424, 0);
    return true;
  });
  EXPECT_FALSE(show_closed_message(owner));
  EXPECT_EQ(shown, L"Закрыто");
}

// The dialog's controls are built in WM_INITDIALOG; once it shows, a focus request for a control
// of the disabled owner is remembered, and closing the dialog gives that control the focus.
LRESULT focus_dialog_proc(HWND host, UINT message, WPARAM, LPARAM l) {
  static HWND remembered = nullptr;
  if (message == WM_INITDIALOG) {
    remembered = reinterpret_cast<HWND>(l);
    create_child_control(host, L"BUTTON", L"ОК", WS_TABSTOP, 100, 16, 16, 78, 28);
    SetTimer(host, 1, 50, nullptr);
    return 0;
  }
  if (message == WM_TIMER && IsWindowVisible(host)) {
    KillTimer(host, 1);
    EXPECT_TRUE(remember_modal_owner_focus(remembered));
    close_content_host(host, 42);
    close_content_host(host, 7);
    return 1;
  }
  return 0;
}

TEST_F(ModalDialogsTest, BuiltinDialogClosesWithItsResultAndFocusReturns) {
  ASSERT_EQ(GetFocus(), first);
  const int result = run_builtin_form_presentation(owner, L"Диалог", 300, 200, focus_dialog_proc,
                                                   reinterpret_cast<LPARAM>(second));
  EXPECT_EQ(result, 42) << "the first result is kept";
  EXPECT_TRUE(IsWindowEnabled(owner));
  // Wine hands the focus back through messages of its own after the owner is enabled again: the
  // program's message loop runs them, so the test does too, for a bounded while.
  const ULONGLONG deadline = GetTickCount64() + 3000;
  while (GetFocus() != second && GetTickCount64() < deadline) {
    test::pump_messages();
    Sleep(10);
  }
  EXPECT_EQ(GetFocus(), second);
  EXPECT_EQ(run_builtin_form_presentation(owner, nullptr, 300, 200, nullptr, 0), -1);
}

LRESULT sized_dialog_proc(HWND host, UINT message, WPARAM, LPARAM l) {
  auto* sizes = reinterpret_cast<std::vector<SIZE>*>(GetWindowLongPtrW(host, GWLP_USERDATA));
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(host, GWLP_USERDATA, l);
    SetTimer(host, 1, 30, nullptr);
    return 0;
  }
  if (message == WM_TIMER && sizes != nullptr && IsWindowVisible(host)) {
    RECT client{};
    GetClientRect(host, &client);
    sizes->push_back({client.right, client.bottom});
    if (sizes->size() == 1) {
      set_content_host_size(host, 250, 120, 2);
      return 1;
    }
    EXPECT_EQ(content_host_page(host), 2);
    KillTimer(host, 1);
    DestroyWindow(host);  // closed without a result
    return 1;
  }
  return 0;
}

TEST_F(ModalDialogsTest, BuiltinDialogOpensAtItsDefaultSizeAndTakesTheGivenSize) {
  std::vector<SIZE> sizes;
  UiDriver guard([] { return false; });
  EXPECT_EQ(run_builtin_form_presentation(owner, nullptr, 300, 200, sized_dialog_proc,
                                          reinterpret_cast<LPARAM>(&sizes)),
            -1);
  EXPECT_FALSE(guard.timed_out());
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0].cx, scale_for_window_dpi(owner, 300));
  EXPECT_EQ(sizes[0].cy, scale_for_window_dpi(owner, 200));
  EXPECT_EQ(sizes[1].cx, 250);
  EXPECT_EQ(sizes[1].cy, 120);
}

// The standard dialogs run their own loops; the driver finds them and cancels them.
TEST_F(ModalDialogsTest, FolderPickerAndFileDialogOpenAndCancel) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool picker_seen = false;
  {
    UiDriver driver([&] {
      HWND dialog = thread_window(L"#32770");
      if (dialog == nullptr) return false;
      picker_seen = test::shows_text(dialog, L"Выберите каталог");
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = L"Выберите каталог";
    info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
    EXPECT_EQ(browse_for_folder(info), nullptr);
    EXPECT_FALSE(driver.timed_out());
    EXPECT_TRUE(picker_seen);
  }
  {
    bool file_dialog_seen = false;
    UiDriver driver([&] {
      HWND dialog = thread_window(L"#32770");
      if (dialog == nullptr) return false;
      file_dialog_seen = true;
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    wchar_t file[MAX_PATH] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrFilter = L"Внешние отчёты (*.ert)\0*.ert\0";
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
    EXPECT_FALSE(open_file_dialog(dialog));
    EXPECT_FALSE(driver.timed_out());
    EXPECT_TRUE(file_dialog_seen);
  }
  if (SUCCEEDED(com)) CoUninitialize();
}

TEST_F(ModalDialogsTest, WindowIdentitiesOutliveNoWindow) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  const WindowIdentity identity = take_runtime_window_instance(window);
  EXPECT_TRUE(is_runtime_window_instance(identity));
  EXPECT_EQ(take_runtime_window_instance(window).instance, identity.instance);
  SetPropW(window, L"Pelmora77.RuntimeWindow.Instance",
           reinterpret_cast<HANDLE>(identity.instance + 1));
  EXPECT_FALSE(is_runtime_window_instance(identity)) << "another window under the same handle";
  DestroyWindow(window);
  EXPECT_FALSE(is_runtime_window_instance(identity));
}

}  // namespace
}  // namespace pelmora77::presentation
