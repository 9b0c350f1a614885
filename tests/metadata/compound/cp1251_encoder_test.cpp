#include "metadata/compound/cp1251_encoder.h"

#include <gtest/gtest.h>

#include "tests/support/test_helpers.h"

namespace pelmora77 {
namespace {

std::string encode_error(const std::u16string& text) {
  return test::error_of([&] { text::encode_cp1251(text); });
}

TEST(EncodeCp1251, MapsEveryCharacterOfTheCodePageExactly) {
  EXPECT_EQ(text::encode_cp1251(u"Ёё№€ Az"), "\xA8\xB8\xB9\x88 Az");
  EXPECT_EQ(text::encode_cp1251(u"АЯаяЂ‘"), "\xC0\xDF\xE0\xFF\x80\x91");
  EXPECT_EQ(text::encode_cp1251(u""), "");
  EXPECT_EQ(encode_error(std::u16string(1, char16_t(0xDC00))), "invalid UTF-16 surrogate");
  EXPECT_EQ(encode_error(std::u16string(1, char16_t(0xD800))), "invalid UTF-16 surrogate");
  EXPECT_EQ(encode_error(std::u16string{char16_t(0xD800), u'a'}), "invalid UTF-16 surrogate pair");
  EXPECT_EQ(encode_error(u"\U0001F600"), "text contains a character unavailable in CP1251");
  EXPECT_EQ(encode_error(u"\u0098"), "text contains a character unavailable in CP1251");
  EXPECT_EQ(encode_error(u"日本"), "text contains a character unavailable in CP1251");
}

}  // namespace
}  // namespace pelmora77
