#include "app/launcher/legacy/int64_field.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

TEST(Int64Field, WrittenFieldsReadBack) {
  std::u16string text;
  for (int64_t v : {int64_t{0}, int64_t{-5}, INT64_MAX, INT64_MIN}) write_int64_field(text, v);
  EXPECT_EQ(text.substr(0, 7), u"1:02:-5");
  TextScanner scanner(text);
  for (int64_t expected : {int64_t{0}, int64_t{-5}, INT64_MAX, INT64_MIN}) {
    int64_t value = 1;
    ASSERT_TRUE(read_int64_field(scanner, value));
    EXPECT_EQ(value, expected);
  }
}

TEST(Int64Field, OnlyTheWritersFormIsAccepted) {
  // A non-number or an out-of-range number comes from a damaged file: an error state, not a throw.
  for (std::u16string field : {u"007", u"+7", u" 7", u"7 ", u"-0", u"", u"x", u"--1",
                               u"9223372036854775808", u"1e3", u"٣"}) {
    std::u16string text;
    write_counted_field(text, field);
    write_int64_field(text, 1);
    TextScanner scanner(text);
    int64_t value = 42;
    EXPECT_FALSE(read_int64_field(scanner, value)) << field.size();
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(scanner.ok());
    EXPECT_FALSE(read_int64_field(scanner, value)) << "the error state sticks";
  }
  TextScanner truncated(u"3:12");
  int64_t value = 0;
  EXPECT_FALSE(read_int64_field(truncated, value));
}

}  // namespace
}  // namespace pelmora77
