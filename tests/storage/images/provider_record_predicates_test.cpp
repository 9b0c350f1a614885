#include "storage/images/provider_record_predicates.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace pelmora77::data {
namespace {

TEST(ProviderRecordPredicates, BlankOrZeroTexts) {
  for (const char* text : {"", "   ", "0", " 0.00 ", "-0", "\t0\r"}) {
    EXPECT_TRUE(is_blank_or_zero_number(text)) << text;
  }
  for (const char* text : {"1", "0.01", "A", "0 0", "00A"}) {
    EXPECT_FALSE(is_blank_or_zero_number(text)) << text;
  }
}

TEST(ProviderRecordPredicates, ListAndEntrySearches) {
  EXPECT_TRUE(all_in_list(std::vector<std::string>{}, std::vector<std::string>{}));
  EXPECT_TRUE(
      all_in_list(std::vector<std::string>{"a", "b"}, std::vector<std::string>{"b", "a", "c"}));
  EXPECT_FALSE(all_in_list(std::vector<std::string>{"a", "B"}, std::vector<std::string>{"b", "a"}));

  struct Entry {
    std::string kind;
    std::string name;
    bool flag = false;
    uint32_t id = 0;
  };
  const std::vector<Entry> entries = {{"Catalog", "Goods", false, 7},
                                      {"catalog", "Firms", true, 9},
                                      {"document", "Goods", false, 11}};
  EXPECT_TRUE(has_catalog_entry(entries, "Firms"));
  EXPECT_FALSE(has_catalog_entry(entries, "Goods"));  // the kind text is compared exactly
  EXPECT_TRUE(any_flagged_entry(entries));
  EXPECT_FALSE(any_flagged_entry(std::vector<Entry>{entries[0]}));
  EXPECT_EQ(find_named_entry(entries, "Goods") - entries.begin(), 0);
  EXPECT_EQ(find_named_entry(entries, "goods"), entries.end());
  EXPECT_EQ(find_by_id(entries, Entry{"", "", false, 11}) - entries.begin(), 2);
  EXPECT_FALSE(no_entry_with_id(entries, Entry{"", "", false, 9}));
  EXPECT_TRUE(no_entry_with_id(entries, Entry{"", "", false, 10}));
  EXPECT_TRUE(no_entry_with_id(std::vector<Entry>{}, Entry{}));
}

TEST(ProviderRecordPredicates, WordPrefixesInAnyCase) {
  const std::vector<std::u16string> texts = {u"Основные средства", u"склад Центральный"};
  struct Case {
    std::u16string query;
    bool expected;
  };
  const Case cases[] = {{u"ос", true},   {u"СР", true}, {u"це", true},
                        {u"ред", false}, {u"", true},   {u"клад", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(matches_word_prefix(texts, c.query), c.expected)
        << std::string(c.query.begin(), c.query.end());
  }
  EXPECT_FALSE(matches_word_prefix({}, u"a"));
  EXPECT_TRUE(matches_word_prefix({}, u""));
}

TEST(ProviderRecordPredicates, MissingFieldsOfALayout) {
  database::Table layout;
  layout.fields = {{"CODE", 'C', 5}, {"DESCR", 'C', 25}};
  struct Entry {
    bool excluded = false;
    bool skipped = false;
    std::string field_name;
    std::optional<std::unordered_set<std::string>> keys;
  };
  EXPECT_FALSE(any_missing_field(std::vector<Entry>{{false, false, "code", {}}}, "k", layout));
  EXPECT_TRUE(any_missing_field(std::vector<Entry>{{false, false, "PRICE", {}}}, "k", layout));
  EXPECT_FALSE(any_missing_field(
      std::vector<Entry>{{true, false, "PRICE", {}}, {false, true, "PRICE", {}}}, "k", layout));
  const std::unordered_set<std::string> keys{"k"};
  EXPECT_TRUE(any_missing_field(std::vector<Entry>{{false, false, "CODE", keys}}, "k", layout));
  EXPECT_FALSE(any_missing_field(std::vector<Entry>{{false, false, "PRICE", keys}}, "j", layout));
}

TEST(ProviderRecordPredicates, DocumentsResolveToOneKind) {
  struct Record {
    bool selected = true;
    FieldTypeDescriptor type;
    std::u16string value;
  };
  const FieldTypeDescriptor any_document{1, u"", 10, u"", u""};
  const FieldTypeDescriptor any_reference{1, u"", 1, u"", u""};
  const std::map<std::u16string, std::u16string> kinds = {
      {u"Invoice 1", u"Invoice"}, {u"Invoice 2", u"Invoice"}, {u"Order 1", u"Order"}};
  const auto resolve = [&](const std::u16string& text) {
    const auto found = kinds.find(text);
    return found == kinds.end() ? std::u16string() : found->second;
  };
  const auto value_text = [](const Record& record) { return record.value; };
  struct Case {
    const char* name;
    std::vector<Record> records;
    bool expected;
    std::u16string kind;
  };
  const Case cases[] = {
      {"two of one kind",
       {{true, any_document, u"Invoice 1"}, {true, any_document, u"Invoice 2"}},
       true,
       u"Invoice"},
      {"two kinds",
       {{true, any_document, u"Invoice 1"}, {true, any_document, u"Order 1"}},
       false,
       u""},
      {"a reference type", {{true, any_reference, u"Invoice 1"}}, false, u""},
      {"an unknown document", {{true, any_document, u"Act 1"}}, false, u""},
      {"unselected records do not count",
       {{false, any_reference, u"x"}, {true, any_document, u"Order 1"}},
       true,
       u"Order"},
  };
  for (const Case& c : cases) {
    std::u16string kind;
    EXPECT_EQ(documents_resolve_to_one(c.records, value_text, resolve, kind), c.expected) << c.name;
    if (c.expected) {
      EXPECT_EQ(kind, c.kind) << c.name;
    }
  }
}

TEST(ProviderRecordPredicates, CodesNamesReferencesAndChildren) {
  const std::vector<FieldTypeDescriptor> types = {
      {1, u"Goods", 1, u"", u""}, {1, u"", 10, u"", u""}, {1, u"", 1, u"", u"SP4"}};
  EXPECT_EQ(find_any_reference_field(types) - types.begin(), 2);

  struct Account {
    std::u16string code;
    std::u16string name;
    std::u16string parent_code;
  };
  std::vector<Account> accounts = {{u"41", u"Товары", u""},
                                   {u"41.1", u"Товары на складах", u"41"},
                                   {u"60", u"Поставщики", u""},
                                   {u"41.2", u"Товары в рознице", u"41"}};
  EXPECT_EQ(find_code_and_name(accounts, u"41.1 Товары на складах") - accounts.begin(), 1);
  EXPECT_EQ(find_code_and_name(accounts, u"41.1  Товары на складах"), accounts.end());
  EXPECT_EQ(find_code_and_name(accounts, u"41"), accounts.end());
  keep_children_of(accounts, std::u16string(u"41"));
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0].code, u"41.1");
  EXPECT_EQ(accounts[1].code, u"41.2");
}

TEST(ProviderRecordPredicates, RowFilterGroups) {
  const std::vector<RowFilterColumn> a_and_b_or_c = {
      {{1, 2, 3}, false}, {{2, 3, 4}, false}, {{5, 1}, true}};
  std::vector<uint32_t> rows = {5, 4, 3, 2, 1, 0};
  keep_matching_rows(rows, a_and_b_or_c);
  EXPECT_EQ(rows, (std::vector<uint32_t>{5, 3, 2, 1}));
  std::vector<uint32_t> all = {2, 1};
  keep_matching_rows(all, {});
  EXPECT_EQ(all, (std::vector<uint32_t>{2, 1}));
}

TEST(ProviderRecordPredicates, ARefusedDeletionCarriesItsCode) {
  const own_document_storage::DocumentDeleteRejected rejected(
      "document-delete-referenced", "document has an incoming 1SCRDOC reference");
  const own_document_storage::DocumentDeleteRejected copy = rejected;
  EXPECT_EQ(copy.code, "document-delete-referenced");
  EXPECT_STREQ(copy.what(), "document has an incoming 1SCRDOC reference");
}

}  // namespace
}  // namespace pelmora77::data
