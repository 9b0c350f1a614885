// The runtime windows collection's port over a real shell window: its direct child toolbars, its
// status bar, its frame style, its caption and its top-level menu.
//
// Promises: the port does not own the windows; a destroyed window answers as absent. UI thread
// only.
#pragma once

#include <memory>

#include "forms/module/runtime_windows.h"

namespace pelmora77::forms {

// `status_bar` may be null (the shell has none).
std::unique_ptr<ShellWindowPort> make_win32_shell_window_port(void* shell_window, void* status_bar);

}  // namespace pelmora77::forms
