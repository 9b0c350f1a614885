// The bridge's UTF conversions of value texts.
#include "core/value/applied/value_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmora77::value {
namespace {

TEST(ValueUtf8, Conversions) {
  EXPECT_EQ(wide_to_utf8(u"Ёж \U0001F600"), "Ёж \xF0\x9F\x98\x80");
  const char16_t lone_high[] = {u'a', 0xD83D};
  EXPECT_EQ(wide_to_utf8(lone_high, 2), "a\xEF\xBF\xBD");
  const char16_t lone_low[] = {0xDE00, u'b'};
  EXPECT_EQ(wide_to_utf8(lone_low, 2),
            "\xEF\xBF\xBD"
            "b");
  EXPECT_TRUE(wide_equals_utf8(u"Ёж", "Ёж"));
  EXPECT_FALSE(wide_equals_utf8(u"Ёж", "Ё"));
  EXPECT_FALSE(wide_equals_utf8(u"Ё", "Ёж"));

  struct Case {
    std::string bytes;
    bool ok;
    std::u16string decoded;  // what is there after the call
  };
  const std::vector<Case> cases = {
      {"", true, u""},
      {"a\xD0\x81\xF0\x9F\x98\x80", true, u"aЁ\U0001F600"},
      {"\xF4\x8F\xBF\xBF", true, u"\U0010FFFF"},
      {"ab\x80", false, u"ab"},
      {"a\xF8\x88\x80\x80\x80", false, u"a"},
      {"\xC0\x80", false, u""},
      {"\xE0\x80\x80", false, u""},
      {"\xED\xA0\x80", false, u""},
      {"\xF4\x90\x80\x80", false, u""},
      {"x\xE2\x82", false, u"x"},
      {"\xD0\x41", false, u""},
  };
  for (const Case& c : cases) {
    std::u16string out = u"stale";
    EXPECT_EQ(utf8_to_wide(c.bytes, out), c.ok) << c.bytes;
    EXPECT_EQ(out, c.decoded) << c.bytes;
  }
}

}  // namespace
}  // namespace pelmora77::value
