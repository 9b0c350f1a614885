// The control-colour answer shared by the launcher, the shell and dialog windows: background
// erasing in the interface style's colour, white edits and list boxes, and buttons and statics
// drawn transparently over the style's background, with the launcher's accent text colours.
#pragma once

#include <windows.h>

#include <utility>

namespace pelmora77 {

inline constexpr COLORREF kNormalTextColour = RGB(36, 50, 71);
inline constexpr int kMutedTextControlId = 1326;
inline constexpr int kAccentTextControlId = 1215;

// The shared white brush of edits and list boxes; kept for the life of the process.
HBRUSH white_background_brush();

// {result, handled}: window procedures call it first and return the result when handled.
// message is the window message, wparam the device context, lparam the control window.
std::pair<LRESULT, bool> paint_control_background(UINT message, WPARAM device_context,
                                                  LPARAM control);

}  // namespace pelmora77
