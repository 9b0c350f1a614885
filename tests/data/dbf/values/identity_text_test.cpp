#include "data/dbf/values/identity_text.h"

#include <gtest/gtest.h>

#include "core/value/applied/v7_value.h"
#include "data/dbf/values/dbf_identity.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_table.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::error_of;

TEST(Base36Identity, BothWaysWithTheLimits) {
  struct Case {
    const char16_t* base36;
    const char16_t* decimal;
  };
  const Case to_decimal[] = {{u"  1a ", u"46"},
                             {u"ZZ", u"1295"},
                             {u"0", u"0"},
                             {u"3W5E11264SGSF", u"18446744073709551615"},
                             {u"3W5E11264SGSG", u""},  // 2^64
                             {u"1-2", u""},
                             {u"   ", u""},
                             {u"", u""}};
  for (const Case& c : to_decimal) {
    EXPECT_EQ(base36_identity_to_decimal(c.base36), c.decimal);
  }
  const Case to_base36[] = {{u"1A", u"46"},
                            {u"0", u"0"},
                            {u"3W5E11264SGSF", u"18446744073709551615"},
                            {u"", u"18446744073709551616"},
                            {u"", u""},
                            {u"", u"12a"},
                            {u"", u" 1"}};
  for (const Case& c : to_base36) EXPECT_EQ(decimal_to_base36(c.decimal), c.base36);
}

TEST(Base36Identity, FieldTextsAndEmptyReferences) {
  EXPECT_EQ(base36_field_text(46, 4), "  1A");
  EXPECT_EQ(base36_field_text(0, 1), "0");
  EXPECT_EQ(error_of([] { base36_field_text(36ULL * 36 * 36 * 36, 4); }),
            "storage value exceeds field width");
  value::Reference reference;
  EXPECT_EQ(empty_reference_storage_text(reference, 9), "     0   ");
  EXPECT_EQ(empty_reference_storage_text(reference, 13), "   0     0   ");
  reference.metadata = u"*";
  EXPECT_EQ(empty_reference_storage_text(reference, 13), "   0     0   ");
  reference.metadata = u"46";
  EXPECT_EQ(empty_reference_storage_text(reference, 13), "  1A     0   ");
  EXPECT_EQ(error_of([&] { empty_reference_storage_text(reference, 10); }),
            "empty reference storage width is unsupported");
}

TEST(Base36Identity, BlankValuesAndIdentities) {
  value::V7Value value;
  value.kind = value::kind::string;
  EXPECT_TRUE(is_blank_value(value));
  value.text = u"U";
  EXPECT_TRUE(is_blank_value(value));
  value.text = u"x";
  EXPECT_FALSE(is_blank_value(value));
  value.kind = value::kind::undefined;
  EXPECT_TRUE(is_blank_value(value));
  value.kind = value::kind::catalog_reference;
  value.has_reference = true;
  EXPECT_FALSE(is_blank_value(value));
  value.kind = value::kind::number;
  value.has_reference = false;
  EXPECT_FALSE(is_blank_value(value));
  EXPECT_TRUE(is_blank_identity_text(u"     0   "));
  EXPECT_TRUE(is_blank_identity_text(u""));
  EXPECT_FALSE(is_blank_identity_text(u"    1A   "));
}

TEST(PageCursor, RoundTripAndEachRefusal) {
  EXPECT_EQ(make_page_cursor(u"P", 0), u"cursor-v2:P:0");
  EXPECT_EQ(parse_page_cursor(u"cursor-v2:P:0", u"P"), 0u);
  EXPECT_EQ(parse_page_cursor(make_page_cursor(u"list-v1:a:b", 4294967295u), u"list-v1:a:b"),
            4294967295u);
  EXPECT_EQ(parse_page_cursor(u"cursor-v2:P:007", u"P"), 7u);
  EXPECT_EQ(parse_page_cursor(u"", u"P"), 0u);
  struct Refusal {
    const char16_t* cursor;
    const char* error;
  };
  const Refusal refusals[] = {
      {u"cursor-v2:P:0", "cursor does not belong to this logical query plan"},  // plan Q
      {u"cursor-v2:Q", "cursor does not belong to this logical query plan"},
      {u"cursor-v2:Q:", "invalid data page cursor"},
      {u"cursor-v2:Q:12x", "invalid data page cursor"},
      {u"cursor-v2:Q:-1", "invalid data page cursor"},
      {u"cursor-v2:Q:18446744073709551616", "stoull argument out of range"},
  };
  for (const Refusal& refusal : refusals) {
    EXPECT_EQ(error_of([&] { parse_page_cursor(refusal.cursor, u"Q"); }), refusal.error);
  }
}

database::Table id_table() {
  database::Table table;
  table.fields = {{"ID", 'C', 9, 0}};
  for (const char* id : {"    1A   ", "     B   ", "   1A    ", "     C   ", "  C      "}) {
    const std::string record = std::string(" ") + id;
    table.rows.push_back(database::decode_dbf_record_fields(
        table.fields, reinterpret_cast<const uint8_t*>(record.data()), record.size()));
  }
  table.rows[3].deleted = true;
  return table;
}

TEST(RecordSelector, RowNumbersAndIdentities) {
  const database::Table table = id_table();
  struct Case {
    std::u16string selector;
    uint32_t row;
  };
  const Case cases[] = {
      {u"record:5", 5},
      {u"record: +12abc", 12},
      {make_dbf_identity("     B   "), 1},
      {u"dbf-id:2020202020422020"
       u"20",
       1},
      {make_dbf_identity("B"), 1},   // trimmed match, only one candidate
      {make_dbf_identity("1A"), 5},  // two rows trim to 1A: none
      {make_dbf_identity("C"), 4},   // the deleted row does not count
      // A padded request is taken as it stands: only a row holding exactly those bytes, or
      // trimming to them, matches.
      {make_dbf_identity(" B "), 5},
      {make_dbf_identity("  C"), 5},
      {make_dbf_identity("nothing"), 5},
      {u"not an identity", 5},
      {u"", 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_record_selector(table, c.selector, u"id"), c.row);
  }
  EXPECT_EQ(parse_record_selector(table, make_dbf_identity("     B   "), u"CODE"), 5u);
  EXPECT_EQ(error_of([&] { parse_record_selector(table, u"record:", u"ID"); }),
            "invalid stoull argument");
  EXPECT_EQ(error_of([&] { parse_record_selector(table, u"record:99999999999999999999", u"ID"); }),
            "stoull argument out of range");
}

TEST(DbfIdentity, TextsParseOnlyInTheirExactForm) {
  EXPECT_EQ(make_dbf_identity("    1A   "), u"dbf-id:202020203141202020");
  EXPECT_EQ(make_dbf_identity(std::string("\x0A\xFF", 2)), u"dbf-id:0AFF");
  EXPECT_EQ(make_dbf_identity(""), u"dbf-id:");
  EXPECT_EQ(parse_dbf_identity(u"dbf-id:0aff"), std::string("\x0A\xFF", 2));
  EXPECT_EQ(parse_dbf_identity(u"dbf-id:"), std::string());
  EXPECT_EQ(parse_dbf_identity(u"dbf-id:0af"), std::nullopt);
  EXPECT_EQ(parse_dbf_identity(u"dbf-id:0g"), std::nullopt);
  EXPECT_EQ(parse_dbf_identity(u"DBF-ID:0A"), std::nullopt);
  EXPECT_EQ(parse_dbf_identity(u"dbf-id"), std::nullopt);
  EXPECT_EQ(make_line_identity("  1", "2"), u"dbf-line:202031:32");
}

TEST(DbfIdentity, Base36ReadersAndSubcontoTexts) {
  EXPECT_EQ(parse_base36(u"zz"), u"1295");
  EXPECT_EQ(parse_base36(u""), std::nullopt);
  EXPECT_EQ(parse_base36(u"1-2"), std::nullopt);
  EXPECT_EQ(parse_base36(u" 1"), std::nullopt);
  EXPECT_EQ(decode_base36_storage_number("  1A  "), 46u);
  EXPECT_EQ(error_of([] { decode_base36_storage_number("??"); }),
            "invalid base36 storage identity");

  value::V7Value piece;
  piece.kind = value::kind::enumeration;
  piece.has_reference = true;
  piece.reference.object_kind = u"enumeration";
  piece.reference.logical = u"1295";
  piece.reference.metadata = u"46";
  EXPECT_EQ(enumeration_subconto_identity(piece), "    ZZ   ");
  application::SubcontoKindDefinition fixed;
  fixed.type_code = u"E";
  fixed.reference_resolved = true;
  EXPECT_EQ(subconto_storage_text(piece, &fixed), "    ZZ       ");
  EXPECT_EQ(subconto_storage_text(piece, nullptr), "  1A    ZZ   ");
  piece.reference.logical.clear();
  EXPECT_EQ(error_of([&] { enumeration_subconto_identity(piece); }),
            "accounting enumeration subconto has no logical identity");
  value::V7Value empty;
  empty.kind = value::kind::empty;
  EXPECT_EQ(subconto_storage_text(empty, nullptr), std::string(13, ' '));

  value::V7Value goods;
  goods.kind = value::kind::catalog_reference;
  goods.has_reference = true;
  goods.reference.storage = make_dbf_identity("1A");
  EXPECT_EQ(reference_subconto_identity(goods, 9), "    1A   ");
  goods.reference.storage = make_dbf_identity("   1A    ");
  EXPECT_EQ(reference_subconto_identity(goods, 9), "   1A    ");
  EXPECT_EQ(error_of([&] { reference_subconto_identity(goods, 13); }),
            "accounting subconto identity width is unsupported");
  goods.reference.storage = u"5";
  EXPECT_EQ(error_of([&] { reference_subconto_identity(goods, 9); }),
            "accounting subconto has no canonical DBF identity");
}

}  // namespace
}  // namespace pelmora77::data
