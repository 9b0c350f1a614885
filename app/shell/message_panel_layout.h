// The geometry of the shell's message panel, without a window: where its caption, its two buttons
// and its edit go for a client size, and the height a splitter drag gives it.
//
// Promises: every size is at least 1 pixel wide and high; a drag never gives less than 72.
#pragma once

#include <cstdint>

namespace pelmora77 {

inline constexpr int32_t kMessagePanelInitialHeight = 144;
inline constexpr int32_t kMessagePanelMinimumHeight = 72;
inline constexpr int32_t kMessagePanelSplitterHeight = 6;

struct PanelRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const PanelRect&) const = default;
};

struct MessagePanelLayout {
  PanelRect caption;
  PanelRect copy_button;
  PanelRect close_button;
  PanelRect edit;
};

MessagePanelLayout message_panel_layout(int32_t client_width, int32_t client_height);

// The panel height while its top edge is dragged: the height at the start plus how far the
// cursor went up, kept between 72 and the parent's client height less 120 (72 when that is
// smaller).
int32_t message_panel_drag_height(int32_t start_height, int32_t start_screen_y, int32_t screen_y,
                                  int32_t parent_client_height);

// True when a client y lies on the splitter (the panel's top 6 pixels).
bool on_message_panel_splitter(int32_t client_y);

}  // namespace pelmora77
