#include "core/text/counted_field.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

TEST(CountedField, ReadsConsecutiveFields) {
  TextScanner scanner(u"3:abc5:defgh0:");
  std::u16string a, b, c;
  scanner.read_counted_field(a);
  scanner.read_counted_field(b);
  scanner.read_counted_field(c);
  EXPECT_TRUE(scanner.ok());
  EXPECT_EQ(a, u"abc");
  EXPECT_EQ(b, u"defgh");
  EXPECT_EQ(c, u"");
}

TEST(CountedField, AFailureStopsEveryLaterRead) {
  for (const std::u16string text :
       {u"4:abc", u":abc", u"3abc", u"3", u"", u"99999999999999999999999:x", u"-1:a"}) {
    TextScanner scanner(text);
    std::u16string field = u"untouched";
    scanner.read_counted_field(field);
    EXPECT_FALSE(scanner.ok());
    EXPECT_EQ(field, u"untouched");
  }
  TextScanner scanner(u"1:x4:abc1:y");
  std::u16string x, bad, after = u"untouched";
  scanner.read_counted_field(x);
  scanner.read_counted_field(bad);
  scanner.read_counted_field(after);
  EXPECT_FALSE(scanner.ok());
  EXPECT_EQ(x, u"x");
  EXPECT_EQ(after, u"untouched");
}

TEST(CountedField, WritesWhatTheScannerReads) {
  std::u16string text;
  const std::u16string fields[] = {u"", u"a:b;c", u"Ёлка", std::u16string(12, u'9')};
  for (const auto& f : fields) write_counted_field(text, f);
  EXPECT_EQ(text.substr(0, 10), u"0:5:a:b;c4");
  TextScanner scanner(text);
  for (const auto& f : fields) {
    std::u16string read;
    scanner.read_counted_field(read);
    EXPECT_EQ(read, f);
  }
  EXPECT_TRUE(scanner.ok());
  EXPECT_EQ(scanner.position(), text.size());
}

}  // namespace
}  // namespace pelmora77
