// The base entry editor driven from inside its modal loop: it refuses an empty name and a
// folder that is no base with its warnings, its folder picker opens and cancels without
// touching the typed name, and a relative folder is saved absolute with a trailing backslash.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/launcher/window/win32/launcher_window.h"
#include "app/presentation/win32/window_factory.h"
#include "tests/app/win32/ui_driver.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

using test::thread_window;

constexpr wchar_t kDatabaseEditorClass[] = L"Pelmora77DatabaseEditor";

TEST(DatabaseEditor, RefusesBadInputAndSavesANormalisedFolder) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  test::PlacementGuard placement(u"launcher.database-editor");
  test::TempDir dir;
  std::filesystem::create_directories(dir / "only-src" / "Src");
  std::filesystem::create_directories(dir / "empty");
  wchar_t previous[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(dir.path().wstring().c_str()));

  std::vector<std::wstring> warnings;
  bool picker_titled = false;
  int width = 0;
  int step = 0;
  test::UiDriver driver([&] {
    if (HWND box = thread_window(test::kMessageBoxClass)) {
      warnings.push_back(test::window_text(GetDlgItem(box, 27393)));
      PostMessageW(box, WM_CLOSE, 0, 0);
      return false;
    }
    if (HWND picker = thread_window(L"#32770")) {
      picker_titled = test::shows_text(picker, L"Выберите каталог информационной базы");
      PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
      return false;
    }
    HWND editor = thread_window(kDatabaseEditorClass);
    if (editor == nullptr || !IsWindowEnabled(editor)) return false;
    HWND name = GetDlgItem(editor, 1101);
    HWND folder = GetDlgItem(editor, 1102);
    switch (step++) {
      case 0: {
        RECT frame{};
        GetWindowRect(editor, &frame);
        width = frame.right - frame.left;
        SetWindowTextW(name, L"");
        SetWindowTextW(folder, L"only-src");
        PostMessageW(editor, WM_COMMAND, 1104, 0);
        return false;
      }
      case 1:
        SetWindowTextW(name, L"Торговля");
        SetWindowTextW(folder, L"empty");
        PostMessageW(editor, WM_COMMAND, 1104, 0);
        return false;
      case 2:
        PostMessageW(editor, WM_COMMAND, 1103, 0);
        return false;
      case 3:
        EXPECT_EQ(test::window_text(name), L"Торговля") << "browsing keeps the typed name";
        SetWindowTextW(folder, L"only-src");
        PostMessageW(editor, WM_COMMAND, 1104, 0);
        return false;
      default:
        return false;
    }
  });
  BaseEntry result;
  const bool accepted = database_editor_dialog(nullptr, BaseEntry{u"C:\\old\\", u"old"}, result);
  SetCurrentDirectoryW(previous);
  if (SUCCEEDED(com)) CoUninitialize();

  EXPECT_FALSE(driver.timed_out());
  EXPECT_TRUE(accepted);
  EXPECT_EQ(width, MulDiv(430, presentation::window_dpi(GetDesktopWindow()), 96));
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], L"Укажите название и каталог.");
  EXPECT_EQ(warnings[1], L"Выбранный каталог не содержит 1Zu7.MD.");
  EXPECT_TRUE(picker_titled);
  const std::wstring expected = (dir / "only-src").wstring() + L"\\";
  EXPECT_EQ(std::wstring(result.path.begin(), result.path.end()), expected);
  EXPECT_EQ(result.title, u"Торговля");
}

}  // namespace
}  // namespace pelmora77
