// Modal windows are ordinary top-level windows run modally by the presentation layer: a modal
// scope disables the owner's root window while the modal window lives and gives activation and
// focus back carefully when it ends. The program's own message box is built on it.
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <string>

#include "app/presentation/win32/window_factory.h"
#include "app/presentation/win32/window_identity.h"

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
  // The modal window while its identity is valid; null otherwise.
  HWND current_window() const {
    return is_runtime_window_instance(modal_identity_) ? modal_ : nullptr;
  }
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
  WindowIdentity modal_identity_;
  WindowIdentity owner_identity_;
  WindowIdentity root_identity_;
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

// Marks every modal scope of the thread for closing (each modal window then cancels itself
// the way its close box would), without deferring any other close.
void cancel_all_modal_scopes();

// Ends the most recent scope of that modal window on this thread; nothing when there is none.
void end_modal_scope(HWND modal_window, bool restore_activation);
HWND current_modal_window();
int modal_scope_depth();

// Called when focus is asked for a control whose top-level window a modal scope disabled: the
// control gets the focus back when the modal window closes. False when it does not qualify.
bool remember_modal_owner_focus(HWND window);

// True when the foreground window is the window, one of its children, or owned by it (directly
// or through a chain of owners).
bool owns_foreground_window(HWND window);

// Runs a modal loop until the dialog is destroyed: 0 when it was, 1 on WM_QUIT (re-posted),
// -1 when the dialog is not a window or GetMessageW fails. A message that the pre-filter
// consumes is not dispatched.
int run_modal_dialog_loop(HWND dialog, HWND owner, bool dialog_navigation,
                          MessagePreFilter pre_filter = nullptr, void* pre_filter_data = nullptr);

// Centres the window on its owner (or on the nearest work area) for a client size in pixels,
// with the frame of the window's style at the window's DPI.
void center_window_on_owner(HWND window, HWND owner, int client_width, int client_height);

// The dialog procedure of a built-in dialog: it builds its content on WM_INITDIALOG (lParam =
// the user data) and sees every message of the content host except WM_NCCREATE and WM_PAINT;
// a non-zero result is returned unchanged.
using ContentDialogProc = LRESULT (*)(HWND host, UINT message, WPARAM w, LPARAM l);

// Runs a built-in dialog in a content host owned by the owner: sized to its content, centred,
// modal. Returns the result given to close_content_host, or -1 (no procedure, no window, or
// the window was destroyed without a result). A null title is the product word "Pelmora";
// default sizes are in 96-DPI units.
int run_builtin_form_presentation(HWND owner, const wchar_t* title, int default_width,
                                  int default_height, ContentDialogProc dialog_proc,
                                  LPARAM user_data);
// Stores the result once, ends the modal scope restoring activation and destroys the host.
void close_content_host(HWND host, int result);
// The content size in pixels and the current page (-1 keeps the page).
void set_content_host_size(HWND host, int width, int height, int page);
void set_content_host_page(HWND host, int page);
// The current page of a content host; -1 for none.
int content_host_page(HWND host);

// InvalidateRect with erase on the window and, recursively, on each visible owned child.
void invalidate_window_tree(HWND window);

// The standard shell dialogs, behind the layer so that every caller goes through one place.
bool open_file_dialog(OPENFILENAMEW& dialog);
PIDLIST_ABSOLUTE browse_for_folder(BROWSEINFOW& info);

// The program's message box: returns the chosen id (1 to 7), or 0 when nothing was shown.
int show_message_box(HWND owner, const std::wstring& text, const wchar_t* caption, UINT flags);

}  // namespace pelmora77::presentation

namespace pelmora77 {

// Shows "Закрыто" with an empty caption and the "ОК" button owned by the window; always false,
// so that a caller can return its result as the answer of a refused operation.
bool show_closed_message(HWND window);

}  // namespace pelmora77
