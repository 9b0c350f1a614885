// Flicker-free rebuilding of windows: an owner-tree paint batch collects redraw requests for a
// window and redraws it once when its outermost batch closes; a leaf redraw suspension turns
// drawing off for visible controls while they are refilled; moves, visibility changes and
// redraws inside an inactive window are skipped and leave the "pending" mark on it instead.
// All state lives in window properties, so nested code on one window cooperates without
// passing objects around. UI thread only.
#pragma once

#include <windows.h>

#include <utility>
#include <vector>

namespace pelmora77::presentation {

class OwnerTreePaintBatch {
 public:
  explicit OwnerTreePaintBatch(HWND window);
  ~OwnerTreePaintBatch() { close(); }
  OwnerTreePaintBatch(const OwnerTreePaintBatch&) = delete;
  OwnerTreePaintBatch& operator=(const OwnerTreePaintBatch&) = delete;

  // Idempotent; closing the outermost batch of the window redraws it at once.
  void close();

 private:
  HWND window_ = nullptr;
  bool open_ = false;
};

bool in_owner_tree_paint_batch(HWND window);
// Redraws the window with its frame and all children, now or when its batch closes.
void request_owner_tree_redraw(HWND window, bool immediate);
void invalidate_owner_tree(HWND window);
// True while an inactive window carries skipped work.
bool has_pending_work(HWND window);

class LeafRedrawSuspension {
 public:
  LeafRedrawSuspension() = default;
  ~LeafRedrawSuspension() { restore(); }
  LeafRedrawSuspension(const LeafRedrawSuspension&) = delete;
  LeafRedrawSuspension& operator=(const LeafRedrawSuspension&) = delete;

  // Turns drawing off for a visible window that nobody else holds; nothing when enabled is false.
  void suspend(HWND window, bool enabled);
  // Turns drawing back on for the windows this suspension still holds; does not invalidate.
  void restore();

 private:
  std::vector<HWND> windows_;
};

using ChildVisibilityChange = std::pair<HWND, bool>;

// Shows or hides the parent's children in one deferred batch; false when nothing changed.
bool defer_window_positions(HWND parent, const std::vector<ChildVisibilityChange>& changes);
bool set_window_rect(HWND window, const RECT& rect);
bool move_window_if_changed(HWND window, int x, int y, int width, int height, UINT flags);
void scale_owned_children(HWND window, int old_width, int old_height, int new_width,
                          int new_height);
bool show_window_quietly(HWND window, bool visible);
BOOL track_popup_menu(HMENU menu, UINT flags, int x, int y, HWND owner, const RECT* exclude);

}  // namespace pelmora77::presentation
