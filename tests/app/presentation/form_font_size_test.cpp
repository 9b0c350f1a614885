#include "app/presentation/form_font_size.h"

#include <gtest/gtest.h>

#include "app/presentation/prepared_row_text_cache.h"

namespace pelmora77 {
namespace {

TEST(FormFontSize, IsClampedToTwelveToFortyEight) {
  EXPECT_EQ(form_font_half_points(), 20);
  for (const auto& [given, stored] : {std::pair{8, 12}, std::pair{60, 48}, std::pair{24, 24}}) {
    set_form_font_half_points(given);
    EXPECT_EQ(form_font_half_points(), stored) << given;
  }
  set_form_font_half_points(20);
}

TEST(PreparedRowTextCache, TouchMovesTheKeyToTheMostRecentEnd) {
  PreparedRowTextCache cache;
  for (const char16_t* key : {u"a", u"b", u"c"}) cache.touch(key);
  cache.touch(u"a");
  cache.touch(u"d");
  EXPECT_EQ(cache.usage_order, (std::deque<std::u16string>{u"b", u"c", u"a", u"d"}));
}

}  // namespace
}  // namespace pelmora77
