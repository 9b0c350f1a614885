// Context toolbars on real toolbar controls: the overflow button appears only when buttons fold,
// folded buttons come back on a wider layout, info tips answer the button text, F7 on a
// disabled button 1322 does nothing, and a toolbar without the property is ignored.
#include "app/presentation/win32/context_toolbar.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

namespace pelmora77::presentation {
namespace {

constexpr wchar_t kOwnerClass[] = L"Pelmora77ContextToolbarTestOwner";
int f7_commands = 0;

LRESULT CALLBACK owner_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_COMMAND && LOWORD(w) == 1322) ++f7_commands;
  return DefWindowProcW(window, message, w, l);
}

class ContextToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW wc{};
    wc.lpfnWndProc = owner_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kOwnerClass;
    RegisterClassW(&wc);
    owner_ = CreateWindowExW(0, kOwnerClass, L"", WS_OVERLAPPEDWINDOW, 0, 0, 800, 200, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    toolbar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, owner_,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    const int ids[] = {1201, 1202, 0, 1322, 1204};
    for (int id : ids) {
      TBBUTTON button{};
      button.idCommand = id;
      button.fsState = id == 1322 ? 0 : TBSTATE_ENABLED;
      button.fsStyle = id == 0 ? BTNS_SEP : BTNS_BUTTON;
      if (id != 0) {
        const std::wstring text = L"Кнопка " + std::to_wstring(id) + L'\0';
        button.iString =
            SendMessageW(toolbar_, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(text.c_str()));
      }
      SendMessageW(toolbar_, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
    }
  }
  void TearDown() override { DestroyWindow(owner_); }

  bool hidden(int command) {
    return (SendMessageW(toolbar_, TB_GETSTATE, command, 0) & TBSTATE_HIDDEN) != 0;
  }

  HWND owner_ = nullptr;
  HWND toolbar_ = nullptr;
};

TEST_F(ContextToolbarTest, ButtonsFoldIntoTheOverflowAndComeBack) {
  EXPECT_EQ(layout_context_toolbar(toolbar_, nullptr, 0, 0, 800, 0, 0, 0, 0), 0);  // no state
  attach_context_toolbar(toolbar_, true);
  ContextToolbarState* state = context_toolbar_state(toolbar_);
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(state->labels);  // icons only, whatever the setting
  EXPECT_TRUE(hidden(kOverflowCommand));
  const int height = layout_context_toolbar(toolbar_, nullptr, 0, 0, 800, 0, 0, 0, 0);
  EXPECT_GT(height, 0);
  EXPECT_TRUE(state->overflow.empty());
  EXPECT_TRUE(hidden(kOverflowCommand));
  // Room for about two buttons and the overflow button: the trailing ones fold.
  RECT first{};
  SendMessageW(toolbar_, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  const int button = first.right - first.left;
  layout_context_toolbar(toolbar_, nullptr, 0, 0, 3 * button + 12 + 4, 0, 0, 0, 0);
  EXPECT_FALSE(state->overflow.empty());
  EXPECT_EQ(state->overflow.back(), 1204);
  EXPECT_TRUE(hidden(1204));
  EXPECT_FALSE(hidden(1201));
  EXPECT_FALSE(hidden(kOverflowCommand));
  EXPECT_FALSE(show_context_toolbar_overflow(owner_, 1201, toolbar_));
  // Wide again: everything is back and "Ещё" goes.
  layout_context_toolbar(toolbar_, nullptr, 0, 0, 800, 0, 0, 0, 0);
  EXPECT_TRUE(state->overflow.empty());
  EXPECT_FALSE(hidden(1204));
  EXPECT_TRUE(hidden(kOverflowCommand));
}

TEST_F(ContextToolbarTest, InfoTipsAndTheF7Key) {
  NMTBGETINFOTIPW tip{};
  wchar_t buffer[8] = {};
  tip.hdr.hwndFrom = toolbar_;
  tip.hdr.code = TBN_GETINFOTIPW;
  tip.iItem = 1202;
  tip.pszText = buffer;
  tip.cchTextMax = 8;
  EXPECT_FALSE(context_toolbar_info_tip(&tip));  // not attached yet
  attach_context_toolbar(toolbar_, false);
  ASSERT_TRUE(context_toolbar_info_tip(&tip));
  EXPECT_STREQ(buffer, L"Кнопка ");  // cut to the buffer
  // Button 1322 is disabled: F7 is swallowed and sends nothing.
  f7_commands = 0;
  SendMessageW(toolbar_, WM_KEYDOWN, VK_F7, 0);
  EXPECT_EQ(f7_commands, 0);
  SendMessageW(toolbar_, TB_ENABLEBUTTON, 1322, TRUE);
  SendMessageW(toolbar_, WM_KEYDOWN, VK_F7, 0);
  EXPECT_EQ(f7_commands, 1);
}

}  // namespace
}  // namespace pelmora77::presentation
