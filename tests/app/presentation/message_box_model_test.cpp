#include "app/presentation/message_box_model.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

using namespace presentation;

TEST(MessageBoxModel, ButtonsDefaultsAndCancel) {
  struct Case {
    uint32_t flags;
    std::vector<int32_t> ids;
    int32_t default_id;
    int32_t cancel_id;
  };
  const std::vector<Case> cases =
      {
          {0x0, {1}, 1, 1},         {0x1, {1, 2}, 1, 2}, {0x2, {3, 4, 5}, 3, 3},
          {0x3, {6, 7, 2}, 6, 2},   {0x4, {6, 7}, 6, 6}, {0x104, {6, 7}, 7, 7},
          {0x203, {6, 7, 2}, 2, 2}, {0x5, {4, 2}, 4, 2}, {0x9, {1}, 1, 1},
          {0x310, {1}, 1, 1},  // MB_ICONERROR changes nothing; a too-high default button is clamped
      };
  const std::u16string caption = u"Информационная база";
  for (const Case& c : cases) {
    const auto model = build_message_box_model(u"Текст", &caption, c.flags);
    ASSERT_TRUE(model.has_value());
    std::vector<int32_t> ids;
    for (const MessageBoxButton& button : model->buttons) ids.push_back(button.id);
    EXPECT_EQ(ids, c.ids) << c.flags;
    EXPECT_EQ(model->default_id, c.default_id) << c.flags;
    EXPECT_EQ(model->cancel_id, c.cancel_id) << c.flags;
  }
}

TEST(MessageBoxModel, TextRules) {
  EXPECT_FALSE(build_message_box_model(u"секрет\u001Dкод", nullptr, 0).has_value());
  const auto closed = build_message_box_model(u"Окно уже Закрыто пользователем", nullptr, 0);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(closed->text, u"Закрыто");
  EXPECT_EQ(closed->caption, u"Pelmora");
  const std::u16string empty;
  EXPECT_EQ(build_message_box_model(u"x", &empty, 0)->caption, u"");
}

}  // namespace
}  // namespace pelmora77
