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

 private:
  HWND modal_ = nullptr;
  HWND owner_ = nullptr;
  HWND root_ = nullptr;
  bool disables_owner_ = false;
  bool ended_ = false;
};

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
