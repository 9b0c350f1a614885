#include "storage/images/cdx_key_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "storage/cdx/cdx_reader.h"
#include "storage/dbf/dbf_table.h"
#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::error_of;
using test::TempDir;

// A small document-like table; NAME holds Windows-1251 letters, NUM a number right-aligned.
test::DbfSpec document_table() {
  test::DbfSpec spec;
  spec.fields = {{"CODE", 'C', 5},  {"NAME", 'C', 8},   {"DATE", 'D', 8}, {"TIME", 'C', 6},
                 {"IDDOC", 'C', 9}, {"NUM", 'N', 6, 1}, {"KIND", 'C', 3}};
  spec.rows = {
      {false,
       {"a1   ", "\xB8\xE6\xE8\xEA    ", "20240131", "  1A2B", "   12ABC ", "  42.5", "DOC"}},
      {true, {"b2   ", "Stock   ", "20231201", "    ZZ", "    7XYZ ", "  -3.0", "ORD"}},
      {false,
       {"C3   ", "\xFF\xE1\xEB\xEE\xEA\xEE  ", "20240101", "     1", "     1   ", "      ", "DOC"}},
  };
  return spec;
}

struct KeyCase {
  const char* expression;
  const char* filter;
  uint16_t key_length;
  size_t parts;                       // parts after adjacent raw fields are merged
  std::vector<std::string> expected;  // one key per row, empty where the filter drops the row
};

// Every expression form and filter; the expected keys are written out by hand.
const KeyCase kKeyCases[] = {
    {"CODE", "", 5, 1, {"a1   ", "b2   ", "C3   "}},
    {"UPPER(NAME)",
     ".NOT.DELETED()",
     8,
     1,
     {"\xA8\xC6\xC8\xCA    ", "", "\xDF\xC1\xCB\xCE\xCA\xCE  "}},
    {"DTOS(DATE)+TIME+IDDOC",
     ".NOT.DELETED()",
     23,
     1,
     {"20240131  1A2B   12ABC ", "", "20240101     1     1   "}},
    {"STR(NUM,8)", "", 8, 1, {"    42.5", "    -3.0", "        "}},
    {"SUBSTR(NAME,2,3)", "DELETED()", 3, 1, {"", "toc", ""}},
    {"SUBSTR( IDDOC , 4 , 20 )", "", 6, 1, {"12ABC ", " 7XYZ ", "  1   "}},
    {"KIND+\"X\"+CODE", "", 9, 3, {"DOCXa1   ", "ORDXb2   ", "DOCXC3   "}},
    {"UPPER(CODE)+NAME",
     "",
     13,
     2,
     {"A1   \xB8\xE6\xE8\xEA    ", "B2   Stock   ", "C3   \xFF\xE1\xEB\xEE\xEA\xEE  "}},
    {" CODE + STR(NUM,6) + SUBSTR(IDDOC,1,4) ",
     ".NOT.DELETED()",
     15,
     3,
     {"a1     42.5   1", "", "C3             "}},
    {"UPPER(SUBSTR(NAME,1,2))+DTOS(DATE)",
     "",
     10,
     2,
     {"\xA8\xC6"
      "20240131",
      "ST20231201",
      "\xDF\xC1"
      "20240101"}},
};

std::vector<database::CdxLeafEntry> expected_entries(const KeyCase& c) {
  std::vector<database::CdxLeafEntry> entries;
  for (size_t row = 0; row < c.expected.size(); ++row) {
    if (c.expected[row].empty()) continue;
    entries.push_back({test::cdx_key(c.expected[row]), static_cast<uint32_t>(row + 1)});
  }
  return entries;
}

std::vector<database::CdxLeafEntry> sorted(std::vector<database::CdxLeafEntry> entries) {
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.key != b.key ? a.key < b.key : a.record < b.record;
  });
  return entries;
}

// Keys built from the expressions over the table's records equal the keys of a CDX file that the
// system's writer made for the same rows, tag by tag.
TEST(CdxKeyLayout, KeysBuiltFromExpressionsEqualThoseOfAWrittenCdxFile) {
  TempDir dir;
  test::write_dbf(dir / "DOCS.DBF", document_table());
  std::vector<test::CdxTagSpec> tags;
  std::map<std::string, std::vector<database::CdxLeafEntry>> entries;
  for (size_t i = 0; i < std::size(kKeyCases); ++i) {
    const std::string name = "TAG" + std::to_string(i);
    tags.push_back(test::tag_spec(name, kKeyCases[i].expression, kKeyCases[i].key_length,
                                  kKeyCases[i].filter));
    entries[name] = expected_entries(kKeyCases[i]);
  }
  test::write_cdx_fixture(dir.path(), "DOCS.CDX", tags, entries);

  const database::DbfFileImage table = database::read_dbf_file_image(dir / "DOCS.DBF");
  const std::vector<database::CdxTagMetadata> written = database::read_cdx_tags(dir / "DOCS.CDX");
  ASSERT_EQ(written.size(), std::size(kKeyCases));
  for (size_t i = 0; i < written.size(); ++i) {
    const database::CdxTagMetadata& tag = written[i];
    SCOPED_TRACE(tag.key_expression);
    const CdxKeyLayout layout = compile_cdx_key_layout(table.table, tag.key_expression);
    EXPECT_EQ(layout.total_width, tag.key_length);
    EXPECT_EQ(layout.parts.size(), kKeyCases[i].parts);

    std::vector<database::CdxLeafEntry> built;
    std::vector<uint8_t> key;
    std::string key_text;
    for (uint32_t row = 0; row < table.usable_records; ++row) {
      const size_t offset = database::dbf_record_offset(table, row);
      const std::span<const uint8_t> record(table.bytes.data() + offset, table.table.record_length);
      if (!cdx_filter_admits(tag.filter_expression, record[0])) continue;
      build_cdx_key_bytes(layout, record, key);
      build_cdx_key(layout, record, key_text);
      EXPECT_EQ(key_text, test::key_text(key));
      built.push_back({key, row + 1});
    }
    // The file keeps keys without their trailing blanks.
    std::vector<database::CdxLeafEntry> stored =
        database::read_cdx_range_page(dir / "DOCS.CDX", tag.name, database::CdxKey{0}, {}, 0, 1000,
                                      false)
            .entries;
    for (database::CdxLeafEntry& entry : stored) entry.key.resize(tag.key_length, ' ');
    EXPECT_EQ(sorted(built), sorted(stored));
  }
}

TEST(CdxKeyLayout, OnlyAdjacentRawPartsOfTheSameCaseMerge) {
  database::Table layout;
  layout.fields = {{"A", 'C', 3}, {"B", 'C', 4}, {"C", 'C', 2}};
  struct Case {
    const char* expression;
    std::vector<std::pair<int32_t, int32_t>> spans;  // offset and count of each part
  };
  const Case cases[] = {
      {"A+B", {{1, 7}}},
      {"B+A", {{4, 4}, {1, 3}}},
      {"A+B+C", {{1, 9}}},
      {"UPPER(A)+B", {{1, 3}, {4, 4}}},
      {"UPPER(A)+UPPER(B)", {{1, 7}}},
      {"A+STR(B,4)", {{1, 3}, {4, 4}}},
      {"SUBSTR(A,1,2)+SUBSTR(A,3,1)+B", {{1, 7}}},
      {"SUBSTR(A,9,2)+B", {{4, 4}}},  // a start past the field end takes nothing
      {"A+\"\"+B", {{1, 3}, {0, 0}, {4, 4}}},
  };
  for (const Case& c : cases) {
    const CdxKeyLayout compiled = compile_cdx_key_layout(layout, c.expression);
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (const CdxKeyPart& part : compiled.parts) spans.emplace_back(part.offset, part.count);
    EXPECT_EQ(spans, c.spans) << c.expression;
  }
}

TEST(CdxKeyLayout, RefusesExpressionsOutsideItsLanguage) {
  database::Table layout;
  layout.fields = {{"NAME", 'C', 8}, {"NUM", 'N', 6}};
  struct Case {
    const char* expression;
    const char* message;
  };
  const Case cases[] = {
      {"STR(NUM)", "unsupported CDX STR expression"},
      {"STR(NUM,70000)", "unsupported CDX STR expression"},
      {"STR(NUM,x)", "invalid stoul argument"},
      {"STR(NUM,99999999999)", "stoul argument out of range"},
      {"STR( NUM,4)", "missing DBF field:  NUM"},  // the STR name is taken as written
      {"SUBSTR(NAME,2)", "unsupported CDX SUBSTR expression"},
      {"SUBSTR(NAME,0,3)", "unsupported CDX SUBSTR range"},
      {"SUBSTR( ,1,3)", "unsupported CDX SUBSTR range"},
      {"SUBSTR(NAME,-1,3)", "invalid stoul argument"},
      {"NAME+MISSING", "missing DBF field: MISSING"},
      {"NAME+", "missing DBF field: "},
      {"UPPER(NAME", "missing DBF field: UPPER(NAME"},
      {"upper(NAME)", "missing DBF field: upper(NAME)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { compile_cdx_key_layout(layout, c.expression); }), c.message)
        << c.expression;
  }
}

TEST(CdxKeyLayout, RightAlignedNumbersMustFitTheirWidth) {
  database::Table layout;
  layout.fields = {{"NUM", 'N', 10}};
  const std::string record = std::string(" ") + "   42.5   ";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(record.data()),
                                       record.size());
  std::string key;
  build_cdx_key(compile_cdx_key_layout(layout, "STR(NUM,6)"), bytes, key);
  EXPECT_EQ(key, "  42.5");
  EXPECT_EQ(
      error_of([&] { build_cdx_key(compile_cdx_key_layout(layout, "STR(NUM,3)"), bytes, key); }),
      "storage value exceeds field width");
  const std::string blank(11, ' ');
  build_cdx_key(compile_cdx_key_layout(layout, "STR(NUM,4)"),
                {reinterpret_cast<const uint8_t*>(blank.data()), blank.size()}, key);
  EXPECT_EQ(key, "    ");
  EXPECT_EQ(
      error_of([&] { build_cdx_key(compile_cdx_key_layout(layout, "NUM"), bytes.first(5), key); }),
      "DBF schema does not match record width");
}

TEST(CdxKeyLayout, UpperCaseFollowsWindows1251) {
  database::Table layout;
  layout.fields = {{"T", 'C', 8}};
  const std::string record = " \xB7\xB8\xB9\xFF\xE0\xC0z1";
  std::string key;
  build_cdx_key(compile_cdx_key_layout(layout, "UPPER(T)"),
                {reinterpret_cast<const uint8_t*>(record.data()), record.size()}, key);
  EXPECT_EQ(key, "\xB7\xA8\xB9\xDF\xC0\xC0Z1");
}

TEST(CdxFilter, AdmitsRowsByTheirDeleteFlagAndRefusesOtherFilters) {
  EXPECT_TRUE(cdx_filter_admits("", '*'));
  EXPECT_TRUE(cdx_filter_admits(".NOT.DELETED()", ' '));
  EXPECT_FALSE(cdx_filter_admits(".NOT.DELETED()", '*'));
  EXPECT_TRUE(cdx_filter_admits("DELETED()", '*'));
  EXPECT_FALSE(cdx_filter_admits("DELETED()", ' '));
  EXPECT_EQ(error_of([] { cdx_filter_admits(".not.deleted()", ' '); }),
            "unsupported CDX filter: .not.deleted()");
}

database::CdxTagMetadata journal_tag(std::string name, std::string expression, uint16_t key_length,
                                     std::string filter = ".NOT.DELETED()",
                                     bool descending = false) {
  database::CdxTagMetadata tag;
  tag.name = std::move(name);
  tag.key_expression = std::move(expression);
  tag.filter_expression = std::move(filter);
  tag.key_length = key_length;
  tag.descending = descending;
  return tag;
}

TEST(JournalIndexTag, FindsOnlyTheExactStandardTags) {
  const std::string kind_expression = "IDDOCDEF+DTOS(DATE)+TIME+IDDOC";
  const std::string date_expression = "DTOS(DATE)+TIME+IDDOC";
  struct Case {
    const char* name;
    database::CdxTagMetadata tag;
    bool kind, date, kind_with_length;  // with an IDDOCDEF width of 4
  };
  const Case cases[] = {
      {"document kind tag", journal_tag("DOCTYPE", kind_expression, 27), true, false, true},
      {"document kind tag of another length", journal_tag("DOCTYPE", kind_expression, 30), true,
       false, false},
      {"date order tag", journal_tag("ACDATETIM", date_expression, 23), false, true, false},
      {"date order tag of length 24", journal_tag("ACDATETIM", date_expression, 24), false, false,
       false},
      {"descending", journal_tag("DOCTYPE", kind_expression, 27, ".NOT.DELETED()", true), false,
       false, false},
      {"filter DELETED()", journal_tag("DOCTYPE", kind_expression, 27, "DELETED()"), false, false,
       false},
      {"no filter", journal_tag("ACDATETIM", date_expression, 23, ""), false, false, false},
      {"lower-case name", journal_tag("doctype", kind_expression, 27), false, false, false},
      {"a blank in the expression", journal_tag("ACDATETIM", "DTOS(DATE) +TIME+IDDOC", 23), false,
       false, false},
  };
  for (const Case& c : cases) {
    const std::vector<database::CdxTagMetadata> tags = {c.tag};
    EXPECT_EQ(find_journal_index_tag(tags, JournalIndexTag::document_kind) != tags.end(), c.kind)
        << c.name;
    EXPECT_EQ(find_journal_index_tag(tags, JournalIndexTag::date_order) != tags.end(), c.date)
        << c.name;
    EXPECT_EQ(
        find_journal_index_tag(tags, JournalIndexTag::document_kind_with_length, 4) != tags.end(),
        c.kind_with_length)
        << c.name;
  }
}

TEST(JournalIndexTag, TakesTheFirstMatchInDirectoryOrderFromAWrittenJournalIndex) {
  TempDir dir;
  test::write_cdx_template(
      dir / "1SJOURN.CDX",
      {{test::tag_spec("IDDOC", "IDDOC", 9, ".NOT.DELETED()"),
        test::tag_spec("DOCTYPE", "IDDOCDEF+DTOS(DATE)+TIME+IDDOC", 30, ".NOT.DELETED()", true),
        test::tag_spec("DOCTYPE", "IDDOCDEF+DTOS(DATE)+TIME+IDDOC", 27, ".NOT.DELETED()"),
        test::tag_spec("ACDATETIM", "DTOS(DATE)+TIME+IDDOC", 23, ".NOT.DELETED()")}});
  const std::vector<database::CdxTagMetadata> tags = database::read_cdx_tags(dir / "1SJOURN.CDX");
  const auto kind = find_journal_index_tag(tags, JournalIndexTag::document_kind);
  ASSERT_NE(kind, tags.end());
  EXPECT_EQ(kind - tags.begin(), 2);
  const auto date = find_journal_index_tag(tags, JournalIndexTag::date_order);
  ASSERT_NE(date, tags.end());
  EXPECT_EQ(date->name, "ACDATETIM");
  EXPECT_EQ(
      find_journal_index_tag(tags, JournalIndexTag::document_kind_with_length, 4) - tags.begin(),
      2);
  EXPECT_EQ(find_journal_index_tag(tags, JournalIndexTag::document_kind_with_length, 7),
            tags.end());
}

}  // namespace
}  // namespace pelmora77::data
