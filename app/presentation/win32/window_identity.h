// Window identities: a window handle paired with the process-unique number kept in the window
// property "Pelmora77.RuntimeWindow.Instance". Code that remembers a window across messages
// keeps the pair, so that a handle reused by Windows for another window is never mistaken for
// the remembered one.
#pragma once

#include <windows.h>

#include <cstdint>

namespace pelmora77::presentation {

struct WindowIdentity {
  HWND window = nullptr;
  uintptr_t instance = 0;
};

// The window's identity, assigning it a number when it has none; empty for a dead window.
WindowIdentity take_runtime_window_instance(HWND window);

// True while the window exists and still carries the remembered number.
bool is_runtime_window_instance(const WindowIdentity& identity);

}  // namespace pelmora77::presentation
