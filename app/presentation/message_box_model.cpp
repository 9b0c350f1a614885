#include "app/presentation/message_box_model.h"

#include <algorithm>

#include "app/presentation/interface_language.h"

namespace pelmora77::presentation {
namespace {

std::vector<MessageBoxButton> buttons_for(uint32_t flags) {
  switch (flags & 0xF) {
    case 1:
      return {{1, u"ОК"}, {2, u"Отмена"}};
    case 2:
      return {{3, u"Прервать"}, {4, u"Повторить"}, {5, u"Пропустить"}};
    case 3:
      return {{6, u"Да"}, {7, u"Нет"}, {2, u"Отмена"}};
    case 4:
      return {{6, u"Да"}, {7, u"Нет"}};
    case 5:
      return {{4, u"Повторить"}, {2, u"Отмена"}};
    default:
      return {{1, u"ОК"}};
  }
}

}  // namespace

std::optional<MessageBoxModel> build_message_box_model(std::u16string_view text,
                                                       const std::u16string* caption,
                                                       uint32_t flags) {
  if (text.find(u'\u001D') != std::u16string_view::npos) return std::nullopt;
  MessageBoxModel model;
  model.text =
      text.find(u"Закрыто") != std::u16string_view::npos ? u"Закрыто" : std::u16string(text);
  model.caption = caption == nullptr ? u"Pelmora" : *caption;
  model.flags = flags;
  model.buttons = buttons_for(flags);
  for (MessageBoxButton& button : model.buttons) button.text = localized_ui_text(button.text);
  const size_t count = model.buttons.size();
  const size_t default_index = std::min<size_t>(count - 1, (flags >> 8) & 0xF);
  model.default_id = model.buttons[default_index].id;
  const bool has_cancel = std::any_of(model.buttons.begin(), model.buttons.end(),
                                      [](const MessageBoxButton& b) { return b.id == 2; });
  model.cancel_id = has_cancel ? 2 : model.default_id;
  return model;
}

}  // namespace pelmora77::presentation
