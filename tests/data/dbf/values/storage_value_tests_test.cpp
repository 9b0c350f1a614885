#include "data/dbf/values/storage_value_tests.h"

#include <gtest/gtest.h>

#include "metadata/model/application_model.h"
#include "storage/images/accounting_totals_rows.h"
#include "storage/images/data_dictionary_map.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

namespace vk = value::kind;

value::V7Value value_of(int32_t kind, const char16_t* text) {
  value::V7Value v;
  v.kind = kind;
  if (kind == vk::number) v.number = text;
  if (kind == vk::date) v.date = text;
  if (kind == vk::string || kind == vk::scalar || kind == vk::text) v.text = text;
  return v;
}

TEST(StorageValueTests, BlankValues) {
  struct Case {
    const char* name;
    value::V7Value value;
    bool blank;
  };
  value::V7Value empty_reference = value_of(vk::catalog_reference, u"");
  empty_reference.has_reference = true;
  empty_reference.reference.empty = true;
  value::V7Value reference = empty_reference;
  reference.reference.empty = false;
  value::V7Value flag = value_of(vk::boolean, u"");
  const Case cases[] = {
      {"undefined", value_of(vk::undefined, u""), true},
      {"empty", value_of(vk::empty, u""), true},
      {"spaces", value_of(vk::string, u" \t "), true},
      {"text", value_of(vk::text, u" x "), false},
      {"zero", value_of(vk::number, u"0"), true},
      {"zero with a scale", value_of(vk::number, u"0.00"), false},
      {"empty date", value_of(vk::date, u""), true},
      {"first day", value_of(vk::date, u"0001-01-01"), true},
      {"first day with a time", value_of(vk::date, u"0001-01-01 00:00:00"), true},
      {"a date", value_of(vk::date, u"2024-01-01 00:00:00"), false},
      {"false is a value", flag, false},
      {"empty reference", empty_reference, true},
      {"reference", reference, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_blank_storage_value(c.value), c.blank) << c.name;
  EXPECT_FALSE(is_empty_date_value(value_of(vk::string, u"")));
}

TEST(StorageValueTests, LogicalTextsAndFoldedNames) {
  for (const char* text : {" yes ", "*", "t", "True", "1", "Y"}) {
    EXPECT_TRUE(is_true_logical_text(text)) << text;
  }
  for (const char* text : {"N", "0", "", "   ", "F", "yes!"}) {
    EXPECT_FALSE(is_true_logical_text(text)) << text;
  }
  EXPECT_EQ(folded_utf8_name("  Ёлка ЦЕНА Qty "), "ёлка цена qty");
  EXPECT_EQ(folded_utf8_name(nullptr), "");
  EXPECT_EQ(folded_utf8_name("\xFF"), "");
}

TEST(StorageValueTests, FilterTermsGroupedByTheOrConnector) {
  // A and B joined by AND, then C opening a group of its own.
  const std::vector<FilterTerm> terms = {
      {{1, 2, 3}, filter_connector::conjunction},
      {{2, 3, 4}, filter_connector::conjunction},
      {{7}, filter_connector::disjunction},
  };
  std::vector<uint32_t> kept;
  for (uint32_t row = 0; row < 9; ++row) {
    if (!row_fails_filter_terms(row, terms)) kept.push_back(row);
  }
  EXPECT_EQ(kept, (std::vector<uint32_t>{2, 3, 7}));
  EXPECT_FALSE(row_fails_filter_terms(5, {}));
  // A leading OR opens nothing before it.
  EXPECT_TRUE(row_fails_filter_terms(5, {{{1}, filter_connector::disjunction}}));
}

TEST(StorageValueTests, TypedEmptyReferenceTexts) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"  1A     0  ", true}, {u"1A 000", true}, {u"0 0", false},
      {u"1A 5", false},        {u"1A", false},    {u"1A 0 0", false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(is_typed_empty_reference_text(text), expected);
  }
}

TEST(StorageValueTests, BlankAccountingEntryTexts) {
  BlankAccountingEntryTexts texts;
  make_blank_accounting_entry_texts(texts);
  EXPECT_EQ(texts.currency, "     0   ");
  EXPECT_EQ(texts.subconto_kinds[2], "   0");
  EXPECT_EQ(texts.zeros[0], "0");
}

TEST(StorageValueTests, BlankAccountingEntryKeepsTheTemplateKeyAndBlanksItsSubconto) {
  AccountingTotalsRow template_row;
  template_row.date = "20240401";
  template_row.account = "     7   ";
  template_row.kind = "4";
  template_row.flags = "1";
  template_row.currency = "     3   ";
  template_row.subconto_kinds = {"  12", "  13", "  14"};
  template_row.subconto_values = {"x", "y", "z"};
  template_row.subconto_flags = {"1", "0", "1"};
  std::vector<AccountingTotalsRow> list(1);
  append_blank_accounting_entry(list, template_row);
  ASSERT_EQ(list.size(), 2u);
  const AccountingTotalsRow& entry = list.back();
  EXPECT_EQ(entry.date + entry.account + entry.kind + entry.flags, "20240401     7   41");
  EXPECT_EQ(entry.currency, "     0   ");
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entry.subconto_kinds[i], "   0");
    EXPECT_EQ(entry.subconto_values[i], std::string(13, ' '));
    EXPECT_EQ(entry.subconto_flags[i], "0");
  }
}

// Catalog 33 (SC33) and document kind 50 (DH50) with one element and three documents.
struct ReferenceKeyFixture {
  test::TempDir dir;
  application::ApplicationModel model;
  DataDictionaryMap map;

  ReferenceKeyFixture() {
    application::MetadataObject goods;
    goods.id = u"33";
    goods.kind = u"catalog";
    goods.name = u"Товары";
    application::MetadataObject receipt;
    receipt.id = u"50";
    receipt.kind = u"document";
    receipt.name = u"Приход";
    model.objects = {goods, receipt};
    test::DbfSpec catalog;
    catalog.fields = {{"ID", 'C', 9, 0}, {"CODE", 'C', 5, 0}};
    catalog.rows = {{false, {"     1   ", "\xC0-1"}}, {false, {"     2   ", ""}}};
    test::write_dbf(dir / "SC33.DBF", catalog);
    test::DbfSpec documents;
    documents.fields = {{"IDDOC", 'C', 9, 0}, {"DOCNO", 'C', 10, 0}, {"DATE", 'D', 8, 0}};
    documents.rows = {{false, {"     7   ", "\xCF-0001", "20240315"}},
                      {false, {"     8   ", "\xCF-0002", ""}},
                      {true, {"     9   ", "\xCF-0003", "20240316"}}};
    test::write_dbf(dir / "DH50.DBF", documents);
    map.catalog_tables[u"33"] = test::wide(dir / "SC33.DBF");
    map.document_tables[u"50"] = test::wide(dir / "DH50.DBF");
    map.document_tables[u"51"] = test::wide(dir / "missing.DBF");
  }

  static value::V7Value reference_to(int32_t kind, const char16_t* metadata) {
    value::V7Value v;
    v.kind = kind;
    v.has_reference = true;
    v.reference.metadata = metadata;
    return v;
  }
};

TEST(ReferenceKeys, CatalogCodes) {
  const ReferenceKeyFixture f;
  const auto goods = ReferenceKeyFixture::reference_to(vk::catalog_reference, u"33");
  const ReferenceKeyTexts found = read_catalog_reference_key(goods, "     1   ", f.model, f.map);
  EXPECT_TRUE(found.present);
  EXPECT_EQ(found.kind, reference_key_kind::catalog_code);
  EXPECT_EQ(found.object_name, u"Товары");
  EXPECT_EQ(found.key, u"А-1");
  EXPECT_FALSE(read_catalog_reference_key(goods, "     2   ", f.model, f.map).present);  // no code
  EXPECT_FALSE(read_catalog_reference_key(goods, "     3   ", f.model, f.map).present);
  EXPECT_FALSE(read_catalog_reference_key(goods, "1", f.model, f.map).present);  // not padded
  const auto other = ReferenceKeyFixture::reference_to(vk::catalog_reference, u"34");
  EXPECT_FALSE(read_catalog_reference_key(other, "     1   ", f.model, f.map).present);
  const auto document = ReferenceKeyFixture::reference_to(vk::document_reference, u"33");
  EXPECT_FALSE(read_catalog_reference_key(document, "     1   ", f.model, f.map).present);
}

TEST(ReferenceKeys, DocumentNumbersAndDates) {
  const ReferenceKeyFixture f;
  auto receipt = ReferenceKeyFixture::reference_to(vk::document_reference, u"50");
  receipt.reference.type_scope = u"50";
  const ReferenceKeyTexts found = read_document_reference_key(receipt, "     7   ", f.model, f.map);
  EXPECT_TRUE(found.present);
  EXPECT_EQ(found.kind, reference_key_kind::document_number);
  EXPECT_EQ(found.object_name, u"Приход");
  EXPECT_EQ(found.key, u"П-0001");
  EXPECT_EQ(found.date, u"2024-03-15");
  EXPECT_FALSE(read_document_reference_key(receipt, "     8   ", f.model, f.map).present);
  EXPECT_FALSE(read_document_reference_key(receipt, "     9   ", f.model, f.map).present);
  auto other_scope = receipt;
  other_scope.reference.type_scope = u"51";
  EXPECT_FALSE(read_document_reference_key(other_scope, "     7   ", f.model, f.map).present);
  auto missing_table = ReferenceKeyFixture::reference_to(vk::document_reference, u"51");
  EXPECT_FALSE(read_document_reference_key(missing_table, "     7   ", f.model, f.map).present);
}

}  // namespace
}  // namespace pelmora77::data
