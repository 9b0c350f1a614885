#include "data/dbf/session/dictionary_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "storage/dbf/dbf_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

std::vector<DictionaryTable> parse(const std::string& utf8) {
  return parse_table_layouts(database::encode_dbf_text(utf8));
}

TEST(DictionaryReader, ClassifiesTablesByName) {
  struct Case {
    const char* record;
    const char16_t* name;
    int32_t kind;
    const char16_t* kind_name;
    const char16_t* object_id;
  };
  const Case cases[] = {
      {"T=SC123|Товары|", u"SC123", 0, u"catalog", u"123"},
      {"t=sc12|Товары", u"sc12", 0, u"catalog", u"12"},
      {"T=SC12A|Товары|", u"SC12A", 0, u"catalog", u""},
      {"T=DH45|Приход|", u"DH45", 1, u"document", u"45"},
      {"T=DT45|Строки|", u"DT45", 2, u"document-lines", u"45"},
      {"T=1SJOURN|Журнал|", u"1SJOURN", 3, u"journal", u""},
      {"T=1sjourn|Журнал|", u"1sjourn", 3, u"journal", u""},
      {"T=1SCONST|Константы|", u"1SCONST", 4, u"system", u""},
  };
  for (const Case& c : cases) {
    const auto tables = parse(c.record);
    ASSERT_EQ(tables.size(), 1u) << c.record;
    EXPECT_EQ(tables[0].name, c.name) << c.record;
    EXPECT_EQ(tables[0].kind, c.kind) << c.record;
    EXPECT_EQ(tables[0].kind_name, c.kind_name) << c.record;
    EXPECT_EQ(tables[0].object_id, c.object_id) << c.record;
  }
}

TEST(DictionaryReader, ReadsFieldsTrimsLinesAndDropsTheByteOrderMark) {
  const auto tables = parse_table_layouts(
      "\xEF\xBB\xBF"  // a byte-order mark in front of the first record does not hide it
      "  T= SC12 | \xCA\xEE\xE4\xFB | SC12|\r\n"
      "F=code|\xCA\xEE\xE4 | C | 8 | 0 |\r\n"
      "F=DESCR\r\n"
      "F=bad name|x|C|1|0\r\n"
      "X=ignored\r\n");
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].name, u"SC12");
  EXPECT_EQ(tables[0].description, u"Коды");
  ASSERT_EQ(tables[0].fields.size(), 2u);
  EXPECT_EQ(tables[0].fields[0].name, u"CODE");
  EXPECT_EQ(tables[0].fields[0].description, u"Код ");  // kept as written
  EXPECT_EQ(tables[0].fields[0].type, u"C");
  EXPECT_EQ(tables[0].fields[0].length, u"8");
  EXPECT_EQ(tables[0].fields[0].precision, u"0");
  EXPECT_EQ(tables[0].fields[1].name, u"DESCR");
  EXPECT_EQ(tables[0].fields[1].type, u"");
}

TEST(DictionaryReader, RejectedTableAttachesItsFieldsToThePreviousOne) {
  const auto tables = parse("T=SC1|a|\nT=SC 2|b|\nF=ID|x|C|9|0|\nT=NOBAR\nF=CODE|c|C|5|0|\nF=X|y|");
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].fields.size(), 3u);
  EXPECT_EQ(tables[0].fields[0].name, u"ID");
  // Fields before any table are ignored.
  EXPECT_TRUE(parse("F=ID|x|C|9|0|").empty());
}

TEST(DictionaryReader, PairsDocumentHeadersWithTheirLines) {
  const auto tables = parse("T=DH45|a|\nT=DT45|b|\nT=DT46|c|\nT=DH47|d|\nT=DT47|e|\nT=DT47|f|");
  ASSERT_EQ(tables.size(), 6u);
  EXPECT_EQ(tables[0].lines_table, u"DT45");
  EXPECT_EQ(tables[1].header_table, u"DH45");
  EXPECT_EQ(tables[2].header_table, u"");
  EXPECT_EQ(tables[3].lines_table, u"DT47");
  EXPECT_EQ(tables[4].header_table, u"");  // the later lines table of the same id wins
  EXPECT_EQ(tables[5].header_table, u"DH47");
}

TEST(DictionaryReader, IdentifierRule) {
  EXPECT_TRUE(is_dictionary_identifier(u"SC_12a"));
  EXPECT_FALSE(is_dictionary_identifier(u""));
  EXPECT_FALSE(is_dictionary_identifier(u"SC 12"));
  EXPECT_FALSE(is_dictionary_identifier(u"SC-12"));
  EXPECT_FALSE(is_dictionary_identifier(u"Сп12"));
}

TEST(DictionaryReader, MissingFileGivesNoTables) {
  test::TempDir dir;
  EXPECT_TRUE(build_table_layouts(test::wide(dir / "1Zu7.DD")).empty());
  test::write_file(dir / "1Zu7.DD", "T=SC1|a|\r\n");
  EXPECT_EQ(build_table_layouts(test::wide(dir / "1Zu7.DD")).size(), 1u);
}

// A dictionary past any real size (here a sparse file) is refused like an unreadable one
// instead of being read whole, or with a wrapped size in the 32-bit program.
TEST(DictionaryReader, OversizedFileGivesNoTables) {
  test::TempDir dir;
  test::write_file(dir / "1Zu7.DD", "T=SC1|a|\r\n");
  std::filesystem::resize_file(dir / "1Zu7.DD", (uint64_t{256} << 20) + 1);
  EXPECT_TRUE(build_table_layouts(test::wide(dir / "1Zu7.DD")).empty());
}

}  // namespace
}  // namespace pelmora77::data
