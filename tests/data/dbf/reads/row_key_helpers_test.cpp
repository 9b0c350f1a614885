// Presentation keys of read rows, the set-membership predicates, the identity-only request test
// and the journal reader's value record.
#include "data/dbf/reads/row_key_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/provider/provider_requests.h"

namespace pelmora77::data {
namespace {

// CODE C5, DESCR C10, PRICE N8.2
const std::vector<database::Field> kRowKeyLayout = {
    {"CODE", 'C', 5, 0}, {"DESCR", 'C', 10, 0}, {"PRICE", 'N', 8, 2}};

database::Row row_key_row(const std::string& code, const std::string& descr,
                          const std::string& price) {
  std::string record = " " + code + descr + price;
  return database::decode_dbf_record_fields(
      kRowKeyLayout, reinterpret_cast<const uint8_t*>(record.data()), record.size());
}

LogicalFieldRoute row_key_route(field::LogicalFieldRef field) {
  LogicalFieldRoute route;
  route.field = std::move(field);
  return route;
}

TEST(RowKeyHelpers, PresentationKeysTellTextSequencesApart) {
  const std::vector<std::u16string> ab_c = {u"ab", u"c"};
  const std::vector<std::u16string> a_bc = {u"a", u"bc"};
  EXPECT_NE(texts_key(ab_c), texts_key(a_bc));
  EXPECT_NE(presentation_key(u"a", std::vector<std::u16string>{u"b"}),
            presentation_key(u"", std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(presentation_key(u"", {}), presentation_key(u"", {}));
}

TEST(RowKeyHelpers, TheCodeColumnLeadsTheKeyOfARow) {
  const database::Row row = row_key_row("00012", "Nails     ", "   12.50");
  const std::vector<int32_t> columns = {1, 0, 2};
  const std::vector<LogicalFieldRoute> routes = {
      row_key_route(field::LogicalFieldRef::attribute_field(u"7")),
      row_key_route(field::LogicalFieldRef::standard_field(1)),
      row_key_route(field::LogicalFieldRef::standard_field(2))};
  const std::vector<std::u16string> texts = column_texts(row, columns);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Nails", u"00012", u"12.50"}));
  EXPECT_EQ(column_texts_key(row, columns, routes), presentation_key(u"00012", texts));
  // Without a code route the code part is empty; a column outside the row reads as "".
  const std::vector<int32_t> outside = {1, 9, -1};
  EXPECT_EQ(column_texts_key(row, outside, {}),
            presentation_key(u"", std::vector<std::u16string>{u"Nails", u"", u""}));
}

TEST(RowKeyHelpers, RowsAndCellsMissingFromTheCallersSet) {
  const std::vector<database::Row> rows = {row_key_row("00001", "Nails     ", "    1.00"),
                                           row_key_row("00002", "Screws    ", "    2.00")};
  const std::vector<int32_t> columns = {0, 1};
  const std::unordered_set<std::string> keys = {
      texts_key(std::vector<std::u16string>{u"00001", u"Nails"})};
  EXPECT_FALSE(row_texts_absent_from_set(rows[0], columns, keys));
  EXPECT_TRUE(row_texts_absent_from_set(rows[1], columns, keys));

  const std::unordered_set<std::string> raw = {"Screws    "};
  struct Case {
    size_t row;
    int32_t column;
    bool absent;
  } cases[] = {{1, 1, false}, {0, 1, true}, {1, -1, true}, {1, 3, true}, {2, 1, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(row_cell_absent_from_set(rows, c.row, c.column, raw), c.absent)
        << c.row << "," << c.column;
  }
  EXPECT_EQ(field_index_of(kRowKeyLayout, u"descr"), 1);
  EXPECT_EQ(field_index_of(kRowKeyLayout, u"ID"), -1);
}

TEST(RowKeyHelpers, IdentityOnlyRequests) {
  RecordSelectionRequest identity;
  identity.identity_request = true;
  identity.journal_membership = true;
  identity.fields = {field::LogicalFieldRef::standard_field(13)};
  EXPECT_TRUE(is_identity_only_request(identity));

  struct Case {
    const char* name;
    void (*change)(RecordSelectionRequest&);
  } cases[] = {
      {"no identity flag", [](RecordSelectionRequest& r) { r.identity_request = false; }},
      {"no document-kind mode", [](RecordSelectionRequest& r) { r.journal_membership = false; }},
      {"journal mode", [](RecordSelectionRequest& r) { r.journal_mode = true; }},
      {"two fields",
       [](RecordSelectionRequest& r) {
         r.fields.push_back(field::LogicalFieldRef::standard_field(1));
       }},
      {"another field", [](RecordSelectionRequest& r) { r.fields[0].number = 12; }},
      {"inconsistent field", [](RecordSelectionRequest& r) { r.fields[0].name = u"x"; }},
  };
  for (const Case& c : cases) {
    RecordSelectionRequest request = identity;
    c.change(request);
    EXPECT_FALSE(is_identity_only_request(request)) << c.name;
  }
}

TEST(RowKeyHelpers, AJournalValueRecordKeepsTheTextAndTheStoredBytes) {
  const database::Row row = row_key_row("00001", "Nails     ", "   12.50");
  const JournalFieldValue value =
      make_field_value_record(row.values[2], field::LogicalFieldRef::attribute_field(u"9"), u"SP9");
  EXPECT_EQ(value.field, field::LogicalFieldRef::attribute_field(u"9"));
  EXPECT_EQ(value.column, u"SP9");
  EXPECT_EQ(value.text, u"12.50");
  EXPECT_EQ(value.raw, "   12.50");
}

}  // namespace
}  // namespace pelmora77::data
