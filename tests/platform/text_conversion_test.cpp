#include "platform/text_conversion.h"

#include <gtest/gtest.h>

#include "platform/environment.h"

namespace pelmora77::platform {
namespace {

TEST(PlatformTextConversion, RoundTripsAndRejectsInvalidInput) {
  const std::u16string mixed = u"Справочник A\U0001F600";
  EXPECT_EQ(utf8_to_utf16(utf16_to_utf8(mixed)), mixed);
  EXPECT_EQ(utf16_to_utf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf16_to_utf8(std::u16string(1, char16_t(0xD800))), "");
  EXPECT_EQ(utf16_to_utf8(std::u16string{u'a', char16_t(0xDC00)}), "");
  for (const char* bad : {"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xD0"}) {
    EXPECT_EQ(utf8_to_utf16(bad), u"") << bad;
  }
}

TEST(PlatformEnvironment, SetsReadsAndRemovesVariables) {
  const std::u16string name = u"PELMORA77_TEST_VARIABLE";
  ASSERT_TRUE(set_environment_variable(name, u"значение"));
  EXPECT_EQ(get_environment_variable(name), std::optional<std::u16string>(u"значение"));
  ASSERT_TRUE(set_environment_variable(name, std::nullopt));
  EXPECT_FALSE(get_environment_variable(name).has_value());
}

}  // namespace
}  // namespace pelmora77::platform
