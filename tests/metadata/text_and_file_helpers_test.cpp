#include <gtest/gtest.h>

#include <stdexcept>

#include "metadata/compound/cp1251_encoder.h"
#include "metadata/md/read_file_bytes.h"
#include "platform/text_conversion.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

std::string encode_error(const std::u16string& text) {
  try {
    text::encode_cp1251(text);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "no error";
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

TEST(ReadFileBytes, ReadsWholeFilesAndNamesTheMissingOne) {
  test::TempDir dir;
  const std::string content(200000, '\x7F');
  test::write_file(dir / "data.bin", content);
  test::write_file(dir / "empty.bin", "");
  const auto bytes = source::read_file_bytes(dir / "data.bin");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
  EXPECT_TRUE(source::read_file_bytes(dir / "empty.bin").empty());
  const auto missing = dir / u"нет.bin";
  try {
    source::read_file_bytes(missing);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot read: " + platform::utf16_to_utf8(missing.u16string()));
  }
}

}  // namespace
}  // namespace pelmora77
