// Modal windows are ordinary top-level windows run modally by the presentation layer: a modal
// scope disables the owner's root window while the modal window lives and gives activation and
// focus back carefully when it ends. The program's own message box is built on it.
#pragma once

#include <windows.h>

#include <string>

namespace pelmora77::presentation {

class ModalScope {
 public:
  ModalScope(HWND modal_window, HWND owner);
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

  // Ends the scope once: re-enables the owner's root and, when asked, restores activation.
  void end(bool restore_activation);
  HWND modal_window() const { return modal_; }
  HWND owner() const { return owner_; }

  // A close of a window under this modal window was asked for: the modal window is closed by
  // its own loop (close_if_requested), and the asked-for close follows when the scopes end.
  void request_close() { close_requested_ = true; }
  bool close_requested() const { return close_requested_; }
  // Called by modal loops after each message: sends the modal window WM_CLOSE once when a
  // close was requested, so that it cancels itself the way its close box would.
  void close_if_requested();

 private:
  HWND modal_ = nullptr;
  HWND owner_ = nullptr;
  HWND root_ = nullptr;
  bool disables_owner_ = false;
  bool ended_ = false;
  bool close_requested_ = false;
  bool close_sent_ = false;
};

// The close hook of modal scopes: for WM_CLOSE of a window while modal scopes run on this
// thread, marks for closing every scope whose modal window is that window or its child, whose
// owner is that window, or every scope when all_scopes is set (the launcher, which owns the
// session); records the window to be closed once the last scope has ended, and answers true
// (the caller swallows the message). Otherwise false.
bool defer_close_during_modal_scope(HWND window, UINT message, bool all_scopes);

// Ends the most recent scope of that modal window on this thread; nothing when there is none.
void end_modal_scope(HWND modal_window, bool restore_activation);
HWND current_modal_window();
int modal_scope_depth();

// Runs a modal loop until the dialog is destroyed: 0 when it was, 1 on WM_QUIT (re-posted),
// -1 when the dialog is not a window or GetMessageW fails.
int run_modal_dialog_loop(HWND dialog, HWND owner, bool dialog_navigation);

void center_window_on_owner(HWND window, HWND owner, int client_width, int client_height);

// The program's message box: returns the chosen id (1 to 7), or 0 when nothing was shown.
int show_message_box(HWND owner, const std::wstring& text, const wchar_t* caption, UINT flags);

}  // namespace pelmora77::presentation
