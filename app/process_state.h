// Every piece of state of the application layer that outlives a call: what it is, where it
// lives, who uses it and how it goes back to its start.
//
// Process-wide, portable:
// - interface language: the language of the program's own texts, read from the user's setting
//   on first use (app/presentation/interface_language.cpp, cached_language). Used by every
//   localized text; save_ui_language updates it. Reset: presentation::reset_interface_language.
// - user registry: the object behind user_registry() (app/launcher/state/user_registry.cpp);
//   it holds nothing of its own, every call goes to the platform.
//
// - idle call running: set while an idle processing tick runs module code, so that a tick in
//   the call's nested message loop does nothing (app/shell/idle_processing.cpp,
//   idle_call_running). Owned by the tick's scope, which clears it again.
//
// Per thread, portable:
// - exported global dispatch flag (app/launcher/legacy/exported_global_dispatch.cpp): owned by
//   ExportedGlobalDispatchScope, which puts the previous value back.
//
// Windows program only:
// - launcher's current state: the State of the open launcher window, for its window procedure
//   (app/launcher/window/win32/launcher_window.cpp, current). Set when the window is created,
//   cleared when it is destroyed.
// - modal scopes and deferred closes, per thread (app/presentation/win32/modal_scope.cpp):
//   owned by ModalScope; the deferred windows close when the last scope ends.
// - focus returns of modal windows (modal_scope.cpp, focus_returns): an entry lives while its
//   modal window does.
// - idle form lookup: how card and list windows offer their module runtime to the idle call
//   (app/shell/win32/idle_processing_timer.cpp, idle_form_lookup); empty until those windows
//   install it.
// - fonts by DPI (app/presentation/win32/native_controls.cpp) and the background brushes
//   (window_factory.cpp, message_box.cpp, launcher/win32/control_colours.cpp): made on first
//   use and kept for the life of the process, never reset.
#pragma once

#include "app/presentation/interface_language.h"

namespace pelmora77 {

// Every portable process-wide piece above back to its start.
inline void reset_app_process_state() { presentation::reset_interface_language(); }

}  // namespace pelmora77
