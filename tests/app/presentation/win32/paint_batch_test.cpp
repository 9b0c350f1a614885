// Paint batches, leaf redraw suspension and the quiet moves, observed through the messages that
// real windows receive.
#include "app/presentation/win32/paint_batch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>

#include "app/presentation/win32/native_controls.h"
#include "app/presentation/win32/window_factory.h"

namespace pelmora77::presentation {
namespace {

std::map<HWND, int> paints;
std::map<HWND, int> position_changes;

LRESULT CALLBACK counting_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_PAINT) {
    ++paints[window];
    PAINTSTRUCT paint{};
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_WINDOWPOSCHANGING) ++position_changes[window];
  return DefWindowProcW(window, message, w, l);
}

class PaintBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW cls{};
    cls.lpfnWndProc = counting_proc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"PelmoraPaintBatchTest";
    cls.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassW(&cls);
    top = CreateWindowExW(0, cls.lpszClassName, L"batch",
                          WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 50, 50, 400, 300,
                          nullptr, nullptr, cls.hInstance, nullptr);
    ASSERT_NE(top, nullptr);
    pump();
  }
  void TearDown() override {
    DestroyWindow(top);
    paints.clear();
    position_changes.clear();
  }
  HWND child(HWND parent, int x, int y, int width, int height, bool visible = true) {
    return CreateWindowExW(0, L"PelmoraPaintBatchTest", L"", WS_CHILD | (visible ? WS_VISIBLE : 0),
                           x, y, width, height, parent, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
  }
  static void pump() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  HWND top = nullptr;
};

TEST_F(PaintBatchTest, NestedBatchesRedrawOnceWhenTheOuterCloses) {
  paints.clear();
  {
    OwnerTreePaintBatch outer(top);
    {
      OwnerTreePaintBatch inner(top);
      EXPECT_TRUE(in_owner_tree_paint_batch(top));
      request_owner_tree_redraw(top, false);
      invalidate_owner_tree(top);
      EXPECT_EQ(paints[top], 0);
    }
    EXPECT_EQ(paints[top], 0) << "closing the inner batch paints nothing";
    outer.close();
    EXPECT_EQ(paints[top], 1);
    outer.close();
  }
  EXPECT_EQ(paints[top], 1) << "closing twice redraws once";
  EXPECT_FALSE(in_owner_tree_paint_batch(top));
}

TEST_F(PaintBatchTest, BatchesArePerWindowAndInactivePagesOnlyGetThePendingMark) {
  HWND page = child(top, 0, 0, 200, 200);
  HWND control = child(page, 10, 10, 50, 20);
  HWND other = child(top, 250, 0, 50, 50);
  pump();
  paints.clear();
  {
    OwnerTreePaintBatch batch(top);
    invalidate_owner_tree(other);
    EXPECT_EQ(paints[other], 1) << "a child's redraw is not held by its parent's batch";
  }
  set_window_inactive(page, false);
  paints.clear();
  invalidate_owner_tree(control);
  EXPECT_EQ(paints[control], 0);
  EXPECT_TRUE(has_pending_work(page));
  EXPECT_TRUE(move_window_if_changed(control, 20, 20, 50, 20, SWP_NOZORDER | SWP_NOACTIVATE));
  set_window_inactive(page, true);
  invalidate_owner_tree(page);
  EXPECT_FALSE(has_pending_work(page)) << "the page's own redraw clears the mark";
}

TEST_F(PaintBatchTest, LeafSuspensionsDoNotTakeEachOthersWindows) {
  constexpr wchar_t kOwner[] = L"Pelmora77.Presentation.LeafRedrawOwner";
  HWND shown = child(top, 0, 0, 50, 20);
  HWND hidden = child(top, 0, 30, 50, 20, false);
  LeafRedrawSuspension first;
  {
    LeafRedrawSuspension second;
    first.suspend(shown, true);
    first.suspend(shown, true);
    first.suspend(hidden, true);
    second.suspend(shown, true);
    EXPECT_EQ(GetPropW(shown, kOwner), static_cast<HANDLE>(&first));
    EXPECT_EQ(GetPropW(hidden, kOwner), nullptr) << "an invisible control is not suspended";
  }
  EXPECT_EQ(GetPropW(shown, kOwner), static_cast<HANDLE>(&first))
      << "the second suspension left it alone";
  first.restore();
  EXPECT_EQ(GetPropW(shown, kOwner), nullptr);
}

TEST_F(PaintBatchTest, MovesThatChangeNothingAreNotSent) {
  HWND box = child(top, 10, 10, 100, 20);
  position_changes.clear();
  EXPECT_TRUE(move_window_if_changed(box, 10, 10, 100, 20, SWP_NOZORDER | SWP_NOACTIVATE));
  EXPECT_EQ(position_changes[box], 0);
  EXPECT_TRUE(
      move_window_if_changed(box, 10, 10, 100, 20, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW));
  EXPECT_EQ(position_changes[box], 1);
  EXPECT_FALSE(set_window_rect(box, RECT{10, 10, 10, 30}));
}

TEST_F(PaintBatchTest, ScalingOwnedChildren) {
  RECT frame{0, 0, 400, 300};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(top, GWL_STYLE)), FALSE, 0);
  SetWindowPos(top, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER);
  HWND box = child(top, 10, 10, 100, 20);
  ASSERT_TRUE(register_owned_child(top, box));
  scale_owned_children(top, 400, 300, 600, 450);
  RECT rect{};
  GetWindowRect(box, &rect);
  MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, 15);
  EXPECT_EQ(rect.top, 15);
  EXPECT_EQ(rect.right - rect.left, 150);
  EXPECT_EQ(rect.bottom - rect.top, 30);
}

TEST_F(PaintBatchTest, DeferredVisibilityChangesOnlyTouchChildrenThatDiffer) {
  std::vector<ChildVisibilityChange> changes;
  std::vector<HWND> children;
  for (int i = 0; i < 5; ++i) {
    children.push_back(child(top, i * 20, 0, 10, 10, i < 2));
    changes.emplace_back(children.back(), true);
  }
  position_changes.clear();
  EXPECT_TRUE(defer_window_positions(top, changes));
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(IsWindowVisible(children[i]));
    EXPECT_EQ(position_changes[children[i]] > 0, i >= 2) << i;
  }
  EXPECT_FALSE(defer_window_positions(top, changes)) << "nothing left to change";
  EXPECT_FALSE(show_window_quietly(children[0], true));
  EXPECT_TRUE(show_window_quietly(children[0], false));
  EXPECT_FALSE(IsWindowVisible(children[0]));
}

}  // namespace
}  // namespace pelmora77::presentation
