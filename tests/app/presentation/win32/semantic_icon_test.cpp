// Semantic icons and the window factory's marks, observed on real windows.
#include "app/presentation/win32/semantic_icon.h"

#include <windows.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pelmora77::presentation
