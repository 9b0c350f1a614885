#include "core/text/cp1251.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pelmora77::text {
namespace {

TEST(Cp1251, DecodesLettersAndTheUndefinedByte) {
  EXPECT_EQ(decode_cp1251(std::string_view("\xC0\xE0\xA8\xB8\x98")),
            (std::u16string{0x0410, 0x0430, 0x0401, 0x0451, 0xFFFD}));
  EXPECT_EQ(decode_cp1251(std::string_view("Abc\x00\x7F", 5)),
            (std::u16string{u'A', u'b', u'c', 0, 0x7F}));
  EXPECT_EQ(decode_cp1251(std::string_view("\xDF\xFF")), u"Яя");
  EXPECT_EQ(decode_cp1251(std::string_view()), u"");
}

TEST(Cp1251, MiddleRowsFollowThePublishedCodePage) {
  const struct {
    unsigned char byte;
    char16_t unit;
  } cases[] = {{0x80, 0x0402}, {0x88, 0x20AC}, {0x96, 0x2013}, {0x99, 0x2122}, {0xA0, 0x00A0},
               {0xA5, 0x0490}, {0xAD, 0x00AD}, {0xB4, 0x0491}, {0xB9, 0x2116}, {0xBF, 0x0457}};
  for (const auto& c : cases) EXPECT_EQ(cp1251_unit(c.byte), c.unit) << int(c.byte);
  // Every byte except 0x98 maps to a distinct defined character.
  std::u16string all;
  for (int b = 0; b < 256; ++b) all.push_back(cp1251_unit(static_cast<unsigned char>(b)));
  EXPECT_EQ(std::count(all.begin(), all.end(), char16_t(0xFFFD)), 1);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(Cp1251, StrictPairRefusesWhatTheCodePageLacks) {
  EXPECT_EQ(decode_cp1251_strict("\xC0\x88\xA8"), std::optional<std::u16string>(u"А€Ё"));
  EXPECT_FALSE(decode_cp1251_strict("ok\x98").has_value());
  EXPECT_EQ(encode_cp1251_strict(u"А€Ё"), std::optional<std::string>("\xC0\x88\xA8"));
  const std::u16string refused[] = {u"\u4E00", u"a\uFFFD", std::u16string(1, char16_t{0x98}),
                                    std::u16string(1, char16_t{0xD800})};
  for (const auto& text : refused) EXPECT_FALSE(encode_cp1251_strict(text).has_value());
  // Every byte but 0x98 survives the round trip.
  for (int b = 0; b < 256; ++b) {
    if (b == 0x98) continue;
    const auto unit = cp1251_unit(static_cast<unsigned char>(b));
    EXPECT_EQ(cp1251_byte(unit), std::optional<char>(static_cast<char>(b))) << b;
  }
}

}  // namespace
}  // namespace pelmora77::text
