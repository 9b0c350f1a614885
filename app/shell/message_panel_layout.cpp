// The message panel's geometry.
#include "app/shell/message_panel_layout.h"

#include <algorithm>

namespace pelmora77 {

MessagePanelLayout message_panel_layout(int32_t client_width, int32_t client_height) {
  MessagePanelLayout layout;
  layout.caption = {10, 10, std::max(client_width - 84, 1), 20};
  layout.copy_button = {std::max(client_width - 62, 0), 6, 28, 26};
  layout.close_button = {std::max(client_width - 32, 0), 6, 28, 26};
  layout.edit = {0, 34, std::max(client_width, 1), std::max(client_height - 34, 1)};
  return layout;
}

int32_t message_panel_drag_height(int32_t start_height, int32_t start_screen_y, int32_t screen_y,
                                  int32_t parent_client_height) {
  const int64_t wanted = int64_t{start_height} + start_screen_y - screen_y;
  const int64_t upper =
      std::max<int64_t>(int64_t{parent_client_height} - 120, kMessagePanelMinimumHeight);
  return static_cast<int32_t>(
      std::max<int64_t>(std::min(wanted, upper), kMessagePanelMinimumHeight));
}

bool on_message_panel_splitter(int32_t client_y) {
  return client_y >= 0 && client_y < kMessagePanelSplitterHeight;
}

}  // namespace pelmora77
