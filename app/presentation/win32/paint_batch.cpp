#include "app/presentation/win32/paint_batch.h"

#include <algorithm>

#include "app/presentation/win32/native_controls.h"
#include "app/presentation/win32/window_factory.h"

namespace pelmora77::presentation {
namespace {

constexpr wchar_t kBatchProperty[] = L"Pelmora77.Presentation.OwnerTreePaintBatchState";
constexpr wchar_t kLeafOwnerProperty[] = L"Pelmora77.Presentation.LeafRedrawOwner";
constexpr wchar_t kPendingProperty[] = L"Pelmora77.Presentation.Pending";
// Set by the system while drawing of a window is off through WM_SETREDRAW.
constexpr wchar_t kSystemRedrawProperty[] = L"SysSetRedraw";

constexpr UINT kQuietFlags = SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;

struct BatchState {
  int depth = 0;
  bool immediate = false;
};

bool live(HWND window) { return window != nullptr && IsWindow(window); }

BatchState* batch_state(HWND window) {
  return static_cast<BatchState*>(GetPropW(window, kBatchProperty));
}

void mark_pending(HWND inactive) {
  SetPropW(inactive, kPendingProperty, reinterpret_cast<HANDLE>(1));
}

// Marks the inactive window that holds the parent of this window; true when there is one.
bool skipped_inside_inactive(HWND parent) {
  HWND inactive = find_inactive_ancestor(parent);
  if (inactive == nullptr) return false;
  mark_pending(inactive);
  return true;
}

RECT rect_in_parent(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  HWND parent = GetParent(window);
  if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0 && parent != nullptr) {
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  }
  return rect;
}

bool same_rect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void redraw_now(HWND window, bool immediate) {
  UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME;
  if (!IsWindowVisible(window)) {
    RedrawWindow(window, nullptr, nullptr, flags);
    return;
  }
  if (immediate) flags |= RDW_UPDATENOW;
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  // Without WS_CLIPCHILDREN for the call, the background under the children is repainted too.
  if ((style & WS_CLIPCHILDREN) != 0)
    SetWindowLongPtrW(window, GWL_STYLE, style & ~WS_CLIPCHILDREN);
  RedrawWindow(window, nullptr, nullptr, flags);
  if ((style & WS_CLIPCHILDREN) != 0) SetWindowLongPtrW(window, GWL_STYLE, style);
}

}  // namespace

OwnerTreePaintBatch::OwnerTreePaintBatch(HWND window) : window_(window) {
  if (!live(window)) return;
  BatchState* state = batch_state(window);
  if (state == nullptr) {
    state = new BatchState;
    if (!SetPropW(window, kBatchProperty, state)) {
      delete state;
      return;
    }
  }
  ++state->depth;
  open_ = true;
}

void OwnerTreePaintBatch::close() {
  if (!open_) return;
  open_ = false;
  if (!live(window_)) return;
  BatchState* state = batch_state(window_);
  if (state == nullptr || state->depth <= 0) return;
  if (--state->depth > 0) return;
  RemovePropW(window_, kBatchProperty);
  delete state;
  request_owner_tree_redraw(window_, true);
}

bool in_owner_tree_paint_batch(HWND window) {
  if (!live(window)) return false;
  const BatchState* state = batch_state(window);
  return state != nullptr && state->depth > 0;
}

void request_owner_tree_redraw(HWND window, bool immediate) {
  if (!live(window)) return;
  if (HWND inactive = find_inactive_ancestor(window); inactive != nullptr) {
    mark_pending(inactive);
    return;
  }
  RemovePropW(window, kPendingProperty);
  if (BatchState* state = batch_state(window); state != nullptr && state->depth > 0) {
    state->immediate = state->immediate || immediate;
    return;
  }
  redraw_now(window, immediate);
}

void invalidate_owner_tree(HWND window) { request_owner_tree_redraw(window, true); }

bool has_pending_work(HWND window) {
  return live(window) && GetPropW(window, kPendingProperty) != nullptr;
}

void LeafRedrawSuspension::suspend(HWND window, bool enabled) {
  if (!enabled || !live(window)) return;
  if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) == 0) return;
  if (GetPropW(window, kSystemRedrawProperty) != nullptr ||
      GetPropW(window, kLeafOwnerProperty) != nullptr)
    return;
  if (std::find(windows_.begin(), windows_.end(), window) != windows_.end()) return;
  windows_.push_back(window);
  if (!SetPropW(window, kLeafOwnerProperty, this)) {
    windows_.pop_back();
    return;
  }
  SendMessageW(window, WM_SETREDRAW, FALSE, 0);
}

void LeafRedrawSuspension::restore() {
  for (HWND window : windows_) {
    if (!live(window) || GetPropW(window, kLeafOwnerProperty) != this) continue;
    RemovePropW(window, kLeafOwnerProperty);
    SendMessageW(window, WM_SETREDRAW, TRUE, 0);
  }
  windows_.clear();
}

bool defer_window_positions(HWND parent, const std::vector<ChildVisibilityChange>& changes) {
  if (skipped_inside_inactive(parent)) return false;
  std::vector<ChildVisibilityChange> counted;
  for (const auto& [child, visible] : changes) {
    if (!live(child) || GetParent(child) != parent) continue;
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    if ((style & WS_CHILD) == 0 || ((style & WS_VISIBLE) != 0) == visible) continue;
    counted.emplace_back(child, visible);
  }
  if (counted.empty()) return false;
  auto flags = [](bool visible) {
    return (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | kQuietFlags;
  };
  HDWP batch = BeginDeferWindowPos(static_cast<int>(counted.size()));
  for (const auto& [child, visible] : counted) {
    if (batch == nullptr) break;
    batch = DeferWindowPos(batch, child, nullptr, 0, 0, 0, 0, flags(visible));
  }
  if (batch != nullptr && EndDeferWindowPos(batch)) return true;
  bool any = false;
  for (const auto& [child, visible] : counted) {
    any = SetWindowPos(child, nullptr, 0, 0, 0, 0, flags(visible)) != FALSE || any;
  }
  return any;
}

bool set_window_rect(HWND window, const RECT& rect) {
  if (!live(window) || rect.left >= rect.right || rect.top >= rect.bottom) return false;
  return SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left,
                      rect.bottom - rect.top, SWP_NOACTIVATE | SWP_NOZORDER) != FALSE;
}

bool move_window_if_changed(HWND window, int x, int y, int width, int height, UINT flags) {
  if (!live(window)) return false;
  if (skipped_inside_inactive(GetParent(window))) return true;
  const bool changes_more = (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) != 0;
  const bool quiet = (flags & SWP_NOACTIVATE) != 0 && (flags & SWP_NOZORDER) != 0;
  if (!changes_more && quiet &&
      same_rect(rect_in_parent(window), RECT{x, y, x + width, y + height}))
    return true;
  return SetWindowPos(window, nullptr, x, y, width, height, flags) != FALSE;
}

void scale_owned_children(HWND window, int old_width, int old_height, int new_width,
                          int new_height) {
  if (!live(window) || old_width <= 0 || old_height <= 0 || new_width <= 0 || new_height <= 0)
    return;
  for (HWND child : owned_children(window)) {
    if (!live(child)) continue;
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    const int left = MulDiv(rect.left, new_width, old_width);
    const int top = MulDiv(rect.top, new_height, old_height);
    const int width = std::max(1, MulDiv(rect.right - rect.left, new_width, old_width));
    const int height = std::max(1, MulDiv(rect.bottom - rect.top, new_height, old_height));
    if (skipped_inside_inactive(GetParent(child))) continue;
    if (same_rect(rect_in_parent(child), RECT{left, top, left + width, top + height})) continue;
    SetWindowPos(child, nullptr, left, top, width, height,
                 SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOZORDER);
  }
}

bool show_window_quietly(HWND window, bool visible) {
  if (!live(window) || (IsWindowVisible(window) != FALSE) == visible) return false;
  return SetWindowPos(window, nullptr, 0, 0, 0, 0,
                      (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | kQuietFlags) != FALSE;
}

BOOL track_popup_menu(HMENU menu, UINT flags, int x, int y, HWND owner, const RECT* exclude) {
  if (exclude == nullptr) return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
  TPMPARAMS params{};
  params.cbSize = sizeof(params);
  params.rcExclude = *exclude;
  return TrackPopupMenuEx(menu, flags, x, y, owner, &params);
}

}  // namespace pelmora77::presentation
