// Window capture into BMP and PNG files, and the two window predicates of layout and toolbar
// command state.
#include "app/shell/win32/window_capture.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/win32/shell_window_predicates.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77 {
namespace {

HWND capture_popup(int width, int height) {
  return CreateWindowExW(0, L"STATIC", L"снимок", WS_POPUP | WS_VISIBLE, 10, 10, width, height,
                         nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

TEST(WindowCapture, ClientAreasGoToBmpAndPngFilesInNewFolders) {
  test::TempDir dir;
  HWND window = capture_popup(40, 30);
  ASSERT_NE(window, nullptr);
  const std::filesystem::path bmp = dir / "a" / "b" / "client.bmp";
  ASSERT_TRUE(capture_window_image(window, CaptureArea::client_area, test::wide(bmp)));
  const std::string bytes = test::read_file(bmp);
  ASSERT_EQ(bytes.size(), 54u + 40u * 30u * 4u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  const std::filesystem::path png = dir / "whole.PNG";
  ASSERT_TRUE(capture_window_image(window, CaptureArea::whole_window, test::wide(png)));
  EXPECT_EQ(test::read_file(png).substr(0, 4), "\x89PNG");
  DestroyWindow(window);

  HWND flat = capture_popup(0, 30);
  const std::filesystem::path none = dir / "none.bmp";
  EXPECT_FALSE(capture_window_image(flat, CaptureArea::client_area, test::wide(none)));
  EXPECT_FALSE(std::filesystem::exists(none)) << "a zero-width window writes no file";
  DestroyWindow(flat);
  EXPECT_FALSE(capture_window_image(nullptr, CaptureArea::whole_window, test::wide(none)));
}

TEST(ShellWindowPredicates, PlacementAndToolbarCommands) {
  HWND parent = capture_popup(200, 100);
  HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 5, 6, 20, 10, parent,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  const RECT same{5, 6, 25, 16};
  const RECT moved{7, 6, 27, 16};
  EXPECT_FALSE(placement_needed(child, parent, SWP_NOZORDER | SWP_NOACTIVATE, same));
  EXPECT_TRUE(placement_needed(child, parent, SWP_NOZORDER, moved));
  EXPECT_TRUE(placement_needed(child, parent, SWP_NOSIZE, same)) << "not a plain move";
  EXPECT_FALSE(placement_needed(child, child, 0, moved)) << "not a child of that parent";
  EXPECT_FALSE(placement_needed(nullptr, parent, 0, moved));

  HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 30,
                                 parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(toolbar, nullptr);
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBBUTTON buttons[3] = {};
  const int ids[3] = {1305, 1310, 1306};
  for (int i = 0; i < 3; ++i) {
    buttons[i].iBitmap = I_IMAGENONE;
    buttons[i].idCommand = ids[i];
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = BTNS_BUTTON;
  }
  buttons[1].fsState = 0;  // 1310 disabled
  SendMessageW(toolbar, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(buttons));
  EXPECT_TRUE(toolbar_command_available(toolbar, 1305));
  EXPECT_FALSE(toolbar_command_available(toolbar, 1310));
  EXPECT_FALSE(toolbar_command_available(toolbar, 1306)) << "only 1305 and 1310 are asked";
  SendMessageW(toolbar, TB_HIDEBUTTON, 1305, TRUE);
  EXPECT_FALSE(toolbar_command_available(toolbar, 1305));
  SendMessageW(toolbar, TB_HIDEBUTTON, 1305, FALSE);
  EnableWindow(toolbar, FALSE);
  EXPECT_FALSE(toolbar_command_available(toolbar, 1305));
  DestroyWindow(parent);
}

}  // namespace
}  // namespace pelmora77
