// The shell's message panel: the strip above the window tabs that holds the session's messages in
// a read-only edit (id 24005), with a caption, a button that copies every message to the
// clipboard (24051), one that hides the panel (24052), and a splitter along its top edge that
// changes its height. The shell makes it hidden on WM_CREATE; the message log shows it when a
// message arrives.
//
// Promises: the class is registered once per process (an existing class is as good); the panel's
// record lives from WM_NCCREATE to WM_NCDESTROY; clipboard failures change nothing and say
// nothing; closing the panel keeps its messages.
#pragma once

#include <windows.h>

#include <cstdint>

namespace pelmora77 {

inline constexpr int kMessagePanelCopyId = 24051;
inline constexpr int kMessagePanelCloseId = 24052;

// Registers the class "Pelmora77MessagePanel".
void register_message_panel_class();

// The height the shell layout gives a visible panel; 144 for a window that is no panel.
int32_t message_panel_preferred_height(HWND panel);

// Asks the panel's parent to lay itself out again (WM_SIZE, SIZE_RESTORED, posted).
void relayout_parent(HWND window);

}  // namespace pelmora77
