// Semantic icons, the window factory's marks and the message loops, observed on real windows.
#include "app/presentation/win32/semantic_icon.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "app/presentation/win32/modal_scope.h"
#include "app/presentation/win32/window_factory.h"

namespace pelmora77::presentation {
namespace {

class SemanticIconTest : public ::testing::Test {
 protected:
  HWND make(const std::wstring& id, HWND parent, uint32_t descriptor, bool inherit) {
    HWND window = create_window(kMainWindow, id, 0, L"STATIC", L"icon", WS_OVERLAPPED, 0, 0, 100,
                                100, parent, nullptr, nullptr, nullptr, descriptor, inherit);
    windows.push_back(window);
    return window;
  }
  void TearDown() override {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      clear_semantic_icon(*it);
      DestroyWindow(*it);
    }
  }
  std::vector<HWND> windows;
};

TEST_F(SemanticIconTest, TheFirstDescriptorWinsAndInheritingTakesTheLeftColour) {
  HWND owner = make(L"source-card", nullptr, make_semantic_icon_argument(2, 4), false);
  ASSERT_NE(owner, nullptr);
  ASSERT_EQ(semantic_icon_descriptor(owner), (SemanticIconDescriptor{2, 4}));
  const auto small_icon = SendMessageW(owner, WM_GETICON, ICON_SMALL, 0);
  EXPECT_NE(small_icon, 0);
  EXPECT_NE(SendMessageW(owner, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_TRUE(set_semantic_icon(owner, SemanticIconDescriptor{2, 4}));
  EXPECT_FALSE(set_semantic_icon(owner, SemanticIconDescriptor{3, 3}));
  EXPECT_EQ(SendMessageW(owner, WM_GETICON, ICON_SMALL, 0), small_icon) << "old icons kept";
  EXPECT_NE(GetPropW(owner, L"Pelmora77.Presentation.SemanticIdPresent"), nullptr);

  HWND inherited = make(L"", owner, 0, true);
  EXPECT_EQ(semantic_icon_descriptor(inherited), (SemanticIconDescriptor{2, 2}));
  EXPECT_EQ(GetPropW(inherited, L"Pelmora77.Presentation.SemanticIdPresent"), nullptr);
  HWND orphan = make(L"calendar-popup", nullptr, 0, true);
  EXPECT_EQ(semantic_icon_descriptor(orphan), (SemanticIconDescriptor{7, 7}));
  HWND plain = make(L"plain", nullptr, 0, false);
  EXPECT_FALSE(semantic_icon_descriptor(plain).has_value());
  EXPECT_EQ(GetPropW(plain, L"Pelmora77.Presentation.Kind"), reinterpret_cast<HANDLE>(2));

  clear_semantic_icon(owner);
  EXPECT_FALSE(semantic_icon_descriptor(owner).has_value());
  EXPECT_EQ(SendMessageW(owner, WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_TRUE(set_semantic_icon(owner, SemanticIconDescriptor{3, 3}))
      << "a cleared window may be set again";
}

TEST_F(SemanticIconTest, StoredValuesThatAreNoDescriptorReadAsNone) {
  HWND window = make(L"stored", nullptr, 0, false);
  for (uintptr_t stored : {uintptr_t{0x0004}, uintptr_t{0x0208}}) {
    SetPropW(window, L"Pelmora77.Presentation.SemanticIconDescriptor",
             reinterpret_cast<HANDLE>(stored));
    EXPECT_FALSE(semantic_icon_descriptor(window).has_value()) << stored;
  }
  RemovePropW(window, L"Pelmora77.Presentation.SemanticIconDescriptor");
  HICON icon = build_semantic_icon(SemanticIconDescriptor{1, 5}, 16, 16);
  ASSERT_NE(icon, nullptr);
  DestroyIcon(icon);
}

// The loop: a message the pre-filter consumes is never dispatched; WM_QUIT's code is the result.
// The modal loop does the same for its dialog and re-posts the quit for the outer loop.
int loop_user_messages = 0;
LRESULT CALLBACK loop_counting_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_USER) ++loop_user_messages;
  return DefWindowProcW(window, message, w, l);
}

TEST(MessageLoops, PreFilterConsumesAndQuitCodesAreKept) {
  WNDCLASSW cls{};
  cls.lpfnWndProc = loop_counting_proc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = L"PelmoraLoopTest";
  RegisterClassW(&cls);
  HWND window = CreateWindowExW(0, cls.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                cls.hInstance, nullptr);
  loop_user_messages = 0;
  PostMessageW(window, WM_USER, 1, 0);
  PostMessageW(window, WM_USER, 2, 0);
  PostQuitMessage(7);
  const auto consume_first = [](MSG& message, void*) {
    return message.message == WM_USER && message.wParam == 1;
  };
  EXPECT_EQ(run_message_loop(window, true, consume_first, nullptr), 7);
  EXPECT_EQ(loop_user_messages, 1);

  PostQuitMessage(9);
  EXPECT_EQ(run_modal_dialog_loop(window, nullptr, true), 1);
  EXPECT_FALSE(IsWindow(window)) << "the dialog is destroyed when the quit arrives";
  MSG quit{};
  ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 9u);
  EXPECT_EQ(run_modal_dialog_loop(window, nullptr, true), -1) << "no dialog";
}

}  // namespace
}  // namespace pelmora77::presentation
