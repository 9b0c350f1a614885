#include "tabledoc/moxel_document.h"

#include <gtest/gtest.h>

namespace pelmora77::moxel {
namespace {

TEST(MoxelText, DecodesStrictlyAndEncodesBack) {
  const struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {{"\x88", u"€"},  {"\xA8", u"Ё"}, {"\xC0", u"А"},     {"\xFF", u"я"},
               {"Abc", u"Abc"}, {"", u""},      {"\xB9\xB8", u"№ё"}};
  for (const auto& c : cases) {
    std::u16string text;
    ASSERT_TRUE(decode_text_bytes(c.bytes, text)) << c.bytes;
    EXPECT_EQ(text, c.text);
    std::string bytes;
    ASSERT_TRUE(encode_text_bytes(c.text, bytes));
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST(MoxelText, TheUndefinedByteAndForeignCharactersFailAsAWhole) {
  std::u16string text = u"kept";
  EXPECT_FALSE(decode_text_bytes("\x98", text));
  EXPECT_FALSE(decode_text_bytes("abc\x98", text));
  EXPECT_EQ(text, u"kept");
  std::string bytes = "kept";
  for (const auto& bad : {std::u16string(u"一"), std::u16string(u"ab\uFFFD"),
                          std::u16string(1, char16_t{0x98}), std::u16string(1, char16_t{0xD83D})}) {
    EXPECT_FALSE(encode_text_bytes(bad, bytes));
  }
  EXPECT_EQ(bytes, "kept");
}

TEST(MoxelText, EncodingAndDecodingAreInversesOnEveryByte) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    std::u16string text;
    if (byte == 0x98) {
      EXPECT_FALSE(decode_text_bytes(one, text));
      continue;
    }
    ASSERT_TRUE(decode_text_bytes(one, text)) << byte;
    std::string back;
    ASSERT_TRUE(encode_text_bytes(text, back)) << byte;
    EXPECT_EQ(back, one);
  }
}

TEST(MoxelText, FoldsOnlyLatinAndCyrillicCapitals) {
  EXPECT_EQ(fold_name_case(u"ЁЛКА Ґ Z"), u"ёлка ґ z");
  EXPECT_EQ(fold_name_case(u"ЀЏІЇЄ"), u"ѐџіїє");
  EXPECT_EQ(fold_name_case(u"ÀÉ Ω"), u"ÀÉ Ω");
}

TEST(MoxelRecords, DefaultsAndPalette) {
  const MoxelBinaryCell cell;
  EXPECT_EQ(cell.weight, 4);
  EXPECT_EQ(cell.enabled, 1);
  EXPECT_EQ(cell.mask, 0u);
  EXPECT_EQ(cell.font_size, 0);
  EXPECT_EQ(cell.extension.valid, 0);
  const MoxelBinaryDocument document;
  EXPECT_EQ(document.version, 0);
  EXPECT_EQ(document.row_count + document.column_count, 0u);
  EXPECT_EQ(palette_colour(24), (MoxelColour{0, 207, 255}));
  EXPECT_EQ(palette_colour(55), (MoxelColour{217, 133, 62}));
  EXPECT_EQ(palette_colour(56), (MoxelColour{0, 0, 0}));
  EXPECT_EQ(make_error("").code, "moxel-failed");
  EXPECT_EQ(make_ok().code, "ok");
}

TEST(MoxelRecords, ExtensionNeedsItsHeaderAndAnnouncedPayload) {
  std::vector<uint8_t> bytes(20, 0);
  bytes[19] = 2;
  EXPECT_EQ(decode_cell_extension(bytes).valid, 0);  // two payload bytes missing
  bytes.push_back(7);
  bytes.push_back(8);
  const auto extension = decode_cell_extension(bytes);
  EXPECT_EQ(extension.valid, 1);
  EXPECT_EQ(extension.total_length, 22u);
  EXPECT_EQ(extension.payload, (std::vector<uint8_t>{7, 8}));
  EXPECT_EQ(decode_cell_extension(std::vector<uint8_t>(19, 0)).valid, 0);
}

}  // namespace
}  // namespace pelmora77::moxel
