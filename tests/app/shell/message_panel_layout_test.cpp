// The message panel's geometry: its children for a client size and the splitter's height.
#include "app/shell/message_panel_layout.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

TEST(MessagePanelLayout, ChildrenFollowTheClientSize) {
  const MessagePanelLayout wide = message_panel_layout(500, 144);
  EXPECT_EQ(wide.caption, (PanelRect{10, 10, 416, 20}));
  EXPECT_EQ(wide.copy_button, (PanelRect{438, 6, 28, 26}));
  EXPECT_EQ(wide.close_button, (PanelRect{468, 6, 28, 26}));
  EXPECT_EQ(wide.edit, (PanelRect{0, 34, 500, 110}));
  // A panel narrower than 62 pixels puts the copy button at x 0; nothing gets a size below 1.
  const MessagePanelLayout narrow = message_panel_layout(40, 20);
  EXPECT_EQ(narrow.copy_button.left, 0);
  EXPECT_EQ(narrow.close_button.left, 8);
  EXPECT_EQ(narrow.caption.width, 1);
  EXPECT_EQ(narrow.edit.height, 1);
}

TEST(MessagePanelLayout, TheSplitterKeepsTheHeightInItsRange) {
  struct Case {
    int32_t start_height, start_y, y, parent_height, expected;
  };
  const Case cases[] = {
      {144, 600, 100, 400, 280},  // 500 up in a 400-pixel shell: 400 - 120
      {144, 600, 800, 400, 72},   // down below the least height
      {144, 600, 590, 400, 154},  // 10 up
      {144, 600, 500, 150, 72},   // a shell too low for more than the least
  };
  for (const Case& c : cases)
    EXPECT_EQ(message_panel_drag_height(c.start_height, c.start_y, c.y, c.parent_height),
              c.expected);
  EXPECT_TRUE(on_message_panel_splitter(0));
  EXPECT_TRUE(on_message_panel_splitter(5));
  EXPECT_FALSE(on_message_panel_splitter(6));
  EXPECT_FALSE(on_message_panel_splitter(-1));
}

}  // namespace
}  // namespace pelmora77
