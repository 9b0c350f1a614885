// The classic workspace of the runtime shell: one host window in the middle of the shell in
// which every runtime window lives as a child, with its own strip of minimized windows. The
// manager adopts windows, remembers their rectangles and minimized or maximized state, lays
// them out, tracks the active one and tells each whether to draw its caption active
// (WM_APP+0x93). Also the shell's client layout and its "Каскадом" and "Мозаикой" commands for
// both modes.
//
// Promises:
//  - activate_window, adopt_window and detach_all do nothing on a thread other than the one that
//    created the host.
//  - Dead windows are skipped everywhere; a maximized window always covers the workspace area
//    without the strip; a minimized window is hidden and drawn as a tile.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "app/launcher/state/application_state.h"
#include "app/shell/workspace_layout.h"

namespace pelmora77 {

inline constexpr UINT kWorkspaceCaptionStateMessage = WM_APP + 0x93;
inline constexpr wchar_t kMessagePanelClassName[] = L"Pelmora77MessagePanel";

struct ManagedWorkspaceWindow {
  HWND window = nullptr;
  LONG_PTR saved_owner = 0;
  LONG_PTR saved_style = 0;
  LONG_PTR saved_ex_style = 0;
  bool was_visible = false;
  bool subclassed = false;
  bool minimized = false;
  bool maximized = false;
  bool in_system_command = false;
  WINDOWPLACEMENT saved_placement{};
  RECT saved_rect{};
  RECT normal_rect{};
  RECT tile_rect{};
};

class WorkspaceWindowManager {
 public:
  WorkspaceWindowManager() = default;
  ~WorkspaceWindowManager();
  WorkspaceWindowManager(const WorkspaceWindowManager&) = delete;
  WorkspaceWindowManager& operator=(const WorkspaceWindowManager&) = delete;

  bool create_host(HWND frame);
  // Turns a still hidden top-level window into a child of the host and shows it there.
  bool adopt_window(HWND window);
  bool activate_window(HWND window);
  void set_active_window(HWND window);
  void relayout(bool tile);
  RECT client_area(bool exclude_strip) const;
  bool contains_window(HWND window) const;
  void restore_window(ManagedWorkspaceWindow& record);
  void minimize_window(ManagedWorkspaceWindow& record);
  void remember_normal_rect(ManagedWorkspaceWindow& record);
  RECT to_host_client(const RECT& screen) const;
  void constrain_window_pos(ManagedWorkspaceWindow& record, WINDOWPOS& position);
  void send_system_command(ManagedWorkspaceWindow& record, UINT command);
  void show_caption_menu(ManagedWorkspaceWindow& record, int x, int y);
  void detach_all();
  void layout_minimized_strip();
  ManagedWorkspaceWindow* find_managed_window(HWND window);

  HWND frame() const { return frame_; }
  HWND host() const { return host_; }
  HWND active() const { return active_; }
  bool frame_active() const { return frame_active_; }
  size_t managed_count() const { return windows_.size(); }
  size_t minimized_count() const;

  // Window procedures need the manager's innards.
  static LRESULT CALLBACK host_proc(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK managed_window_proc(HWND window, UINT message, WPARAM w, LPARAM l,
                                              UINT_PTR id, DWORD_PTR data);
  static LRESULT CALLBACK frame_proc(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR id,
                                     DWORD_PTR data);

 private:
  bool on_owner_thread() const;
  void paint_host(HDC dc);
  void after_default(ManagedWorkspaceWindow& record, UINT message, WPARAM w, LPARAM l);
  void forget(HWND window);
  LayoutRect area_rect(bool exclude_strip) const;

  HWND frame_ = nullptr;
  HWND host_ = nullptr;
  HWND active_ = nullptr;
  bool frame_active_ = false;
  DWORD owner_thread_ = 0;
  std::vector<std::unique_ptr<ManagedWorkspaceWindow>> windows_;
};

// The shell's "Каскадом" (tile false) and "Мозаикой" (tile true) in either mode.
void arrange_runtime_windows(State& state, bool tile);

// Places the shell's children: toolbar, content, messages, window tabs, status bar.
void layout_runtime_shell(State& state);

// The window's parent when it is a message panel, else null.
HWND message_panel_of(HWND window);

}  // namespace pelmora77
