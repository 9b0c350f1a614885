#include "data/dbf/bindings/name_keys.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/text/text.h"

#include "data/dbf/session/dictionary_reader.h"
#include "storage/dbf/dbf_field.h"

namespace pelmora77::data {
namespace {

TEST(NameKeys, KeysFoldTrimAndDropSeparators) {
  EXPECT_EQ(normalize_name_key(u"  Вид_Документа. "), u"виддокумента");
  EXPECT_EQ(normalize_name_key(u"Номенклатура_Товаров"),
            normalize_name_key(u"номенклатура товаров"));
  EXPECT_EQ(normalize_name_key(u"ЁЛКА-Catalog"), u"ёлкаcatalog");
  EXPECT_EQ(fold_name_text(u"  Справочник  Товары "), u"справочник  товары");
  EXPECT_EQ(dd_description_key(u" (P)Цена "), u"цена");
  EXPECT_EQ(dd_description_key(u"(p)"), u"");
  EXPECT_EQ(dd_description_key(u"(P"), u"(p");
  EXPECT_EQ(catalog_description_key(u"Справочник  Номенклатура"), u"номенклатура");
  EXPECT_EQ(catalog_description_key(u"СправочникНоменклатура"), u"справочникноменклатура");
  EXPECT_EQ(to_upper_wide(u"iddoc ёж"), u"IDDOC ЁЖ");
}

// The keys as they were first made, a trimmed copy folded and then filtered: the reference for
// the keys folded straight into their result and for the comparisons that make no key.
char16_t name_keys_reference_lower(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'А' && c <= u'Я')) return static_cast<char16_t>(c + 32);
  return c == u'Ё' ? u'ё' : c;
}

bool name_keys_reference_white(char16_t c) {
  return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000 ||
         c == 0x00A0 || c == 0x202F;
}

std::u16string name_keys_reference_fold(const std::u16string& text) {
  std::u16string folded = trim_whitespace(text);
  for (char16_t& c : folded) c = name_keys_reference_lower(c);
  return folded;
}

std::u16string name_keys_reference_key(const std::u16string& text) {
  std::u16string key;
  for (char16_t c : name_keys_reference_fold(text)) {
    if (!name_keys_reference_white(c) && c != u'_' && c != u'-' && c != u'.') key.push_back(c);
  }
  return key;
}

void expect_name_keys_agree(const std::u16string& text, const std::u16string& other) {
  const std::u16string key = name_keys_reference_key(text);
  const std::u16string folded = name_keys_reference_fold(text);
  ASSERT_EQ(normalize_name_key(text), key);
  ASSERT_EQ(fold_name_text(text), folded);
  ASSERT_TRUE(name_key_equals(text, key));
  ASSERT_TRUE(folded_name_equals(text, folded));
  ASSERT_EQ(name_key_equals(text, other), key == other);
  ASSERT_EQ(folded_name_equals(text, other), folded == other);
}

TEST(NameKeys, KeysAndComparisonsAgreeWithTheReferenceForEveryUnit) {
  for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const auto c = static_cast<char16_t>(unit);
    const std::u16string alone(1, c);
    expect_name_keys_agree(alone, alone);
    expect_name_keys_agree(u" Вид" + alone + u"Ё ", u"вид" + alone + u"ё");
    expect_name_keys_agree(alone + u"a", u"a");
  }
}

TEST(NameKeys, KeysAndComparisonsAgreeWithTheReferenceForMixedTexts) {
  const std::u16string units = u"AzАяЁёЂ _-.\t\u3000\u00A0\u2028\u0085\u200B\u1680Q0";
  std::mt19937 random(17);
  for (int round = 0; round < 20000; ++round) {
    std::u16string text;
    const int count = static_cast<int>(random() % 10);
    for (int k = 0; k < count; ++k) text.push_back(units[random() % units.size()]);
    std::u16string other =
        random() % 2 == 0 ? name_keys_reference_key(text) : name_keys_reference_fold(text);
    if (!other.empty() && random() % 3 == 0) other[random() % other.size()] = u'я';
    expect_name_keys_agree(text, other);
  }
}

TEST(NameKeys, StandardFieldsHaveColumnsAndCaptions) {
  struct Case {
    int32_t number;
    int32_t kind;
    const char16_t* column;
  };
  const Case cases[] = {
      {1, 0, u"CODE"}, {2, 0, u"DESCR"},  {3, 0, u"PARENTID"}, {7, 1, u"DOCNO"}, {12, 2, u"LINENO"},
      {13, 0, u"ID"},  {13, 1, u"IDDOC"}, {13, 3, u"IDDOC"},   {0, 0, u""},      {14, 1, u""}};
  for (const Case& c : cases) {
    EXPECT_EQ(standard_field_column(c.number, c.kind), c.column) << c.number << "/" << c.kind;
  }
  EXPECT_EQ(standard_field_caption(11), u"Проведён");
  EXPECT_EQ(standard_field_caption(99), u"Системное поле");
  EXPECT_EQ(find_standard_field(u"iddoc", 1), 13);
  EXPECT_EQ(find_standard_field(u"ID", 1), std::nullopt);
}

TEST(NameKeys, BindingKeysAndRouteTexts) {
  EXPECT_EQ(make_binding_key(0, u"33", field::LogicalFieldRef::attribute_field(u"45")),
            u"0|33|metadata:45");
  EXPECT_EQ(describe_storage_route(field::LogicalFieldRef::standard_field(7)), u"system:7");
  EXPECT_EQ(describe_storage_route(field::LogicalFieldRef::named_field(u"Имя")),
            u"presentation:Имя");
  field::LogicalFieldRef broken = field::LogicalFieldRef::attribute_field(u"45");
  broken.number = 3;
  EXPECT_EQ(describe_storage_route(broken), u"");
  EXPECT_EQ(describe_field_ref(broken), u"metadata:45");
}

DictionaryField field_of(const char16_t* name, const char16_t* description) {
  return {name, description, u"C", u"9", u"0"};
}

TEST(DictionaryLookups, FieldsByNameOrByTheOneMatchingDescription) {
  DictionaryTable table;
  table.fields = {field_of(u"SP10", u"Цена"), field_of(u"SP11", u"(P)Цена закупочная с"),
                  field_of(u"SP12", u"Склад"), field_of(u"SP13", u"склад ")};
  const std::u16string longer = u"Цена закупочная средняя";
  const std::u16string price = u"Цена";
  const std::u16string stock = u"Склад";
  EXPECT_EQ(find_dd_field(table, u"sp10", nullptr)->name, u"SP10");
  EXPECT_EQ(find_dd_field(table, u"SP99", nullptr), nullptr);
  EXPECT_EQ(find_dd_field(table, u"SP99", &longer)->name, u"SP11");  // cut at 20 characters
  EXPECT_EQ(find_dd_field(table, u"SP11", &price)->name, u"SP10");   // name found, wrong text
  EXPECT_EQ(find_dd_field(table, u"SP99", &stock), nullptr);         // two descriptions match
}

TEST(DictionaryLookups, TablesByIdentifierJournalAndCatalogDescription) {
  std::vector<DictionaryTable> tables(4);
  tables[0] = {u"SC12", u"Справочник Товары", u"catalog", u"12", {}, 0, {}, {}};
  tables[1] = {u"SCA", u"Справочник  Склады", u"catalog", u"", {}, 0, {}, {}};
  tables[2] = {u"SCB", u"склады", u"catalog", u"", {}, 0, {}, {}};
  tables[3] = {u"1SJOURN", u"Журнал", u"journal", u"", {}, 3, {}, {}};
  const std::u16string goods = u"товары";
  const std::u16string stores = u"Склады";
  EXPECT_EQ(find_dd_table(tables, 0, u"12", nullptr), &tables[0]);
  EXPECT_EQ(find_dd_table(tables, 0, u"99", &goods), &tables[0]);
  EXPECT_EQ(find_dd_table(tables, 0, u"99", &stores), nullptr);  // two tables share the key
  EXPECT_EQ(find_dd_table(tables, 3, u"anything", nullptr), &tables[3]);
  EXPECT_EQ(find_dd_table(tables, 1, u"12", &goods), nullptr);
}

TEST(ColumnLookup, CaseIgnoredAsciiOnly) {
  const std::vector<database::Field> layout = {
      {"ID", 'C', 9, 0}, {"IDDOC", 'C', 9, 0}, {"sp10", 'N', 10, 2}};
  EXPECT_EQ(find_dbf_field(layout, u"iddoc"), 1);
  EXPECT_EQ(find_dbf_field(layout, u"SP10"), 2);
  EXPECT_EQ(find_dbf_field(layout, u"Ид"), -1);
  EXPECT_EQ(find_dbf_field(layout, u""), -1);
  EXPECT_EQ(find_dbf_field(layout, u"IDD"), -1);
}

}  // namespace
}  // namespace pelmora77::data
