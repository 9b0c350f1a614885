#include "storage/dbf/dbf_field_text.h"

#include <gtest/gtest.h>

#include "storage/dbf/dbf_field_encoding.h"
#include "storage/dbf/dbf_text.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::error_of;

database::Field text_field(char type, uint16_t length, uint8_t decimals = 0) {
  return database::Field{"FLD", type, length, decimals};
}

// Each written text as the field's bytes, or the failure's text.
std::string encoded_or_error(const database::Field& field, const std::u16string& text) {
  std::string bytes;
  const std::string error = error_of([&] { bytes = encode_field_text(field, text); });
  return error.empty() ? bytes : "error: " + error;
}

TEST(FieldTextEncoding, EveryWritableTypeAndItsRefusals) {
  struct Case {
    const char* name;
    database::Field field;
    std::u16string text;
    std::string expected;
  };
  const Case cases[] = {
      {"short text padded", text_field('C', 5), u"abc", "abc  "},
      {"long text cut to the width", text_field('C', 5), u"abcdefg", "abcde"},
      {"Cyrillic counts one byte each", text_field('C', 4), u"Ёлка", "\xA8\xEB\xEA\xE0"},
      {"cut never splits a character", text_field('c', 2), u"Ёлка", "\xA8\xEB"},
      {"euro sign", text_field('C', 1), u"\u20AC", "\x88"},
      {"outside the code page", text_field('C', 3), u"\u4E2D",
       "error: fixture value is outside Windows-1251"},
      {"lone surrogate", text_field('C', 3), std::u16string(1, char16_t{0xD800}),
       "error: fixture value is outside Windows-1251"},
      {"date with dashes", text_field('D', 8), u"2024-03-15", "20240315"},
      {"date trimmed", text_field('d', 8), u" 2024-03-15 ", "20240315"},
      {"date of digits", text_field('D', 8), u"20240315", "20240315"},
      {"date of seven digits", text_field('D', 8), u"2024-3-15",
       "error: date must be YYYY-MM-DD for DBF field FLD"},
      {"logical yes", text_field('L', 1), u"Yes", "T"},
      {"logical no with space", text_field('L', 1), u"no ", "F"},
      {"logical one", text_field('l', 1), u"1", "T"},
      {"logical y is not a word", text_field('L', 1), u"y", "error: invalid logical DBF value"},
      {"numeric right-aligned", text_field('N', 8, 2), u"12.5", "   12.50"},
      {"float like numeric", text_field('F', 6, 0), u"-42", "   -42"},
      {"memo not writable", text_field('M', 10), u"x",
       "error: unsupported writable DBF field type"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encoded_or_error(c.field, c.text), c.expected) << c.name;
  }
}

TEST(FieldTextEncoding, StrictConversionOfWrittenValues) {
  struct Case {
    std::string utf8;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\xD0\x81", "\xA8"},      // Ё
      {"\xE2\x84\x96", "\xB9"},  // №
      {"\xC2\x98", "\x98"},      // the code page's hole kept as U+0098
      {"\xC1\x81", "error: fixture value is outside Windows-1251"},  // overlong 'A'
      {"\xF0\x9F\x98\x80", "error: invalid UTF-8 fixture value"},    // four-byte lead
      {"\x80", "error: invalid UTF-8 fixture value"},
      {"\xD0\x41", "error: invalid UTF-8 fixture value"},
      {"\xD0", "error: truncated UTF-8 fixture value"},
      {"\xE2\x84", "error: truncated UTF-8 fixture value"},
  };
  for (const Case& c : cases) {
    std::string bytes;
    const std::string error = error_of([&] { bytes = utf8_to_windows1251(c.utf8); });
    EXPECT_EQ(error.empty() ? bytes : "error: " + error, c.expected) << c.utf8;
  }
  // The engine's own conversion keeps its texts and its leniency for overlong ASCII.
  EXPECT_EQ(database::encode_dbf_text("\xC1\x81"), "A");
  EXPECT_EQ(error_of([] { database::encode_dbf_text("\xD0"); }), "truncated UTF-8 value");
}

TEST(FieldTextReading, DecodedFieldsAsShown) {
  struct Case {
    char type;
    uint16_t length;
    uint8_t decimals;
    std::string bytes;
    std::u16string expected;
  };
  const Case cases[] = {
      {'N', 8, 2, "   12.50", u"12.50"},  // the stored scale survives
      {'N', 5, 0, "   -7", u"-7"},
      {'L', 1, 0, "T", u"true"},
      {'L', 1, 0, "n", u"false"},
      {'C', 4, 0, "\xC4\xE0  ", u"Да"},
      {'D', 8, 0, "20240315", u"2024-03-15"},
  };
  for (const Case& c : cases) {
    const database::Field field{"F", c.type, c.length, c.decimals};
    const database::FieldValue value =
        database::decode_field(field, reinterpret_cast<const uint8_t*>(c.bytes.data()));
    EXPECT_EQ(field_value_to_text(value), c.expected) << c.bytes;
  }
}

TEST(FieldTextReading, BlankOrZeroAndTimeOfDay) {
  const std::pair<std::string, bool> blanks[] = {{"   0  ", true}, {"", true},      {" \t ", true},
                                                 {"00", false},    {"0.00", false}, {" 1 ", false}};
  for (const auto& [bytes, expected] : blanks) {
    EXPECT_EQ(is_blank_or_zero(bytes.data(), bytes.size()), expected) << '"' << bytes << '"';
  }
  const std::pair<std::u16string, std::u16string> times[] = {
      {u"", u""},
      {u"   ", u""},
      {u"7579C0", u"12:00:00"},
      {u" 7579c0 ", u"12:00:00"},
      {u"0", u"00:00:00"},
      {u"ZZZZZZ", u"ZZZZZZ"},                  // past the end of the day
      {u"EAEIO0", u"EAEIO0"},                  // exactly 24:00:00
      {u"12:00", u"12:00"},                    // not base-36
      {u"ZZZZZZZZZZZZZZ", u"ZZZZZZZZZZZZZZ"},  // past 64 bits
  };
  for (const auto& [stored, shown] : times) EXPECT_EQ(format_time_of_day(stored), shown);
  // The last tick of the day: 86399.9999 seconds.
  EXPECT_EQ(format_time_of_day(u"EAEINZ"), u"23:59:59");
}

TEST(PendingFieldValuesTest, WritesEachFieldByItsTypeAndNamesTheFailingField) {
  const std::vector<database::Field> fields = {
      {"SUM", 'N', 8, 2}, {"NOTE", 'C', 4, 0}, {"DAY", 'D', 8, 0}};
  const std::vector<uint32_t> offsets = {1, 9, 13};
  std::vector<uint8_t> row(21, ' ');
  PendingFieldValues pending;
  value::Decimal sum;
  ASSERT_TRUE(value::parse_decimal("12.347", 6, sum));
  value::Decimal long_text;
  ASSERT_TRUE(value::parse_decimal("123456", 6, long_text));
  pending.set(0, sum);
  pending.set(1, long_text);
  pending.apply(fields, offsets, row);
  EXPECT_EQ(test::text(row), "    12.351234        ");
  EXPECT_EQ(pending.size(), 0u);
  EXPECT_EQ(pending.applied_total(), 2u);

  pending.set(2, sum);
  EXPECT_EQ(error_of([&] { pending.apply(fields, offsets, row); }),
            "DAY: date must be YYYY-MM-DD for DBF field DAY");
}

}  // namespace
}  // namespace pelmora77::data
