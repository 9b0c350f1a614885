// What the program's own message box shows for a text, a caption and MB_ flags: the buttons
// with their Russian texts and standard result ids, the default and the cancel button, and the
// text rules (texts carrying U+001D are never shown; "Закрыто" stands alone).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::presentation {

struct MessageBoxButton {
  int32_t id = 0;
  std::u16string text;
};

struct MessageBoxModel {
  std::u16string caption;
  std::u16string text;
  uint32_t flags = 0;
  std::vector<MessageBoxButton> buttons;
  int32_t default_id = 1;
  int32_t cancel_id = 2;
};

// The model to show; empty when the text must not be shown at all. A missing caption is the
// product word "Pelmora"; an empty one stays empty.
std::optional<MessageBoxModel> build_message_box_model(std::u16string_view text,
                                                       const std::u16string* caption,
                                                       uint32_t flags);

}  // namespace pelmora77::presentation
