#include "storage/cdx/cdx_format.h"

#include <gtest/gtest.h>

#include "tests/storage/cdx/cdx_fixture.h"

namespace pelmora77::database {
namespace {

using test::cdx_key;

TEST(CdxCollationTest, LettersAndSpaces) {
  struct Case {
    CdxKey a, b;
    int expected;
  };
  const std::vector<Case> cases = {
      {cdx_key("AB"), cdx_key("AB    "), 0},
      {{0xA8}, {0xC5, 0xFF}, 1},   // Ё after every Е...
      {{0xA8, 0x00}, {0xC6}, -1},  // ...and before Ж
      {{0xB8}, {0xE5, 0xFF}, 1},
      {{0xB8}, {0xE6}, -1},
      {{0xB9}, cdx_key("@"), 1},  // № between @ and A
      {{0xB9}, cdx_key("A"), -1},
      {cdx_key("A\x01"), cdx_key("A"), -1},  // a missing byte counts as a space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_cdx_keys(c.a, c.b, 6), c.expected) << test::key_text(c.a);
    EXPECT_EQ(compare_cdx_keys(c.b, c.a, 6), -c.expected);
  }
  EXPECT_EQ(compare_cdx_prefix(cdx_key("ABC"), cdx_key("ABC  ")), 0);
  EXPECT_EQ(compare_cdx_prefix(cdx_key("ABCD"), cdx_key("ABC")), 0);
  EXPECT_EQ(compare_cdx_prefix(cdx_key("AB"), cdx_key("ABC")), -1);
}

TEST(CdxNamesTest, TagNamesAndExpressions) {
  EXPECT_TRUE(cdx_tag_name_matches("DOCTYPE", "doctype"));
  EXPECT_TRUE(cdx_tag_name_matches("DOCTYPE", "DocType"));
  EXPECT_FALSE(cdx_tag_name_matches("DOCTYPE", "DOCTYPE "));
  EXPECT_FALSE(cdx_tag_name_matches("\xC0", "\xE0"));  // only ASCII letters fold
  EXPECT_EQ(normalize_cdx_expression("dtos(date) + time +\tiddoc"),
            normalize_cdx_expression("DTOS(DATE)+TIME+IDDOC"));
  EXPECT_EQ(normalize_cdx_expression("\xE0\xC0 b"),
            "\xE0\xC0"
            "B");
}

TEST(CdxHeaderTest, OptionsAndExpressionPool) {
  std::string bytes(1024, '\0');
  bytes[14] = 0x60;
  test::put_cdx_u16(bytes, 510, 300);
  test::put_cdx_u16(bytes, 506, 212);
  bytes.replace(512, 21, "DTOS(DATE)+TIME+IDDOC");
  const auto parse = [&] {
    return parse_cdx_tag_header({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, 0);
  };
  CdxTagHeader header = parse();
  EXPECT_EQ(header.key_expression, "DTOS(DATE)+TIME+IDDOC");
  EXPECT_EQ(header.filter_expression, "");  // no filter option
  bytes[14] = 0x68;
  bytes.replace(812, 3, "A>1");
  EXPECT_EQ(parse().filter_expression, "A>1");
  test::put_cdx_u16(bytes, 506, 213);
  EXPECT_THROW(
      {
        try {
          parse();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "invalid CDX: expression pool outside header");
          throw;
        }
      },
      std::runtime_error);
  bytes[14] = 0x20;
  EXPECT_THROW(parse(), std::runtime_error);
}

TEST(CdxDirectoryWalkTest, LeafCycleEndsInError) {
  CdxTagHeader directory;
  directory.root = 512;
  const auto read = [](uint32_t page) {
    CdxNode node;
    node.is_leaf = true;
    node.leaf_entries.push_back({cdx_key("T" + std::to_string(page)), page});
    node.right_sibling = page == 512 ? 1024 : 512;  // 512 -> 1024 -> 512
    return node;
  };
  try {
    walk_cdx_directory(read, directory, 100);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "invalid CDX: directory leaf cycle");
  }
}

}  // namespace
}  // namespace pelmora77::database
