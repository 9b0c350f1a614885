// Card preparation: default values of attributes by type, empty references, the periodic entries
// a catalog card lacks, and pending row edits laid over a page of rows.
#include <gtest/gtest.h>

#include "data/form_gateway/card_preparation.h"
#include "data/form_gateway/form_overlays.h"

namespace pelmora77::application {
namespace card_preparation_test {

CardAttribute typed_attribute(std::u16string type, std::u16string kind = {},
                              std::u16string name = {}) {
  CardAttribute attribute;
  attribute.type_text = std::move(type);
  attribute.reference_kind = std::move(kind);
  attribute.reference_name = std::move(name);
  return attribute;
}

TEST(CardPreparation, DefaultValuesFollowTheDeclaredType) {
  const std::optional<value::V7Value> number =
      attribute_default_value(typed_attribute(u"Число"), {});
  ASSERT_TRUE(number);
  EXPECT_EQ(number->kind, value::kind::number);
  EXPECT_EQ(number->number, u"0");
  const std::optional<value::V7Value> date = attribute_default_value(typed_attribute(u"Дата"), {});
  ASSERT_TRUE(date);
  EXPECT_EQ(date->date, u"0001-01-01 00:00:00");
  EXPECT_EQ(attribute_default_value(typed_attribute(u"Строка"), {})->kind, value::kind::string);
  EXPECT_EQ(attribute_default_value(typed_attribute(u"нечто"), {})->kind, value::kind::scalar);

  // A reference without a metadata name refers to any object of its kind.
  const std::optional<value::V7Value> any_catalog =
      attribute_default_value(typed_attribute(u"B", u"B"), {});
  ASSERT_TRUE(any_catalog);
  EXPECT_EQ(any_catalog->kind, value::kind::catalog_reference);
  EXPECT_EQ(any_catalog->reference.metadata, u"*");
  EXPECT_TRUE(any_catalog->reference.empty);

  const std::optional<value::V7Value> goods =
      attribute_default_value(typed_attribute(u"Справочник", u"catalog", u"Товары"), {});
  ASSERT_TRUE(goods);
  EXPECT_EQ(goods->reference.metadata, u"Товары");
  const std::optional<value::V7Value> hinted = attribute_default_value(
      typed_attribute(u"Справочник", u"catalog", u"Товары"), {u"document", u"Приход", true});
  EXPECT_EQ(hinted->reference.type_scope, u"Приход");

  // An enumeration has no empty object reference: its type gives the enumeration's empty value.
  const std::optional<value::V7Value> unit =
      attribute_default_value(typed_attribute(u"Перечисление", u"enumeration", u"Единицы"), {});
  ASSERT_TRUE(unit);
  EXPECT_EQ(unit->kind, value::kind::enumeration);

  CardAttribute subconto = typed_attribute(u"");
  subconto.type_code = 8;
  const std::optional<value::V7Value> kind = attribute_default_value(subconto, {});
  ASSERT_TRUE(kind);
  EXPECT_EQ(kind->kind, value::kind::subconto_kind);
  EXPECT_EQ(kind->reference.object_kind, u"subconto-kind");
  EXPECT_TRUE(kind->reference.empty);

  EXPECT_FALSE(empty_reference_value(u"enumeration", u"Единицы").has_value());
  EXPECT_FALSE(empty_reference_value(u"catalog", u"").has_value());
  EXPECT_EQ(empty_reference_value(u"account", u"Основной")->kind, value::kind::account_reference);
}

TEST(CardPreparation, ACatalogCardGetsTheMissingPeriodicEntriesOfItsKind) {
  MetadataObject catalog;
  catalog.kind = u"catalog";
  catalog.name = u"Товары";
  for (const auto& [id, for_item, for_group, periodic] :
       {std::tuple{u"31", true, false, true}, std::tuple{u"32", false, true, true},
        std::tuple{u"33", true, true, false}, std::tuple{u"34", true, true, true}}) {
    MetadataParameter attribute;
    attribute.id = id;
    attribute.name = std::u16string(u"Р") + id;
    attribute.type_code = u"Число";
    attribute.periodic = periodic;
    attribute.for_item = for_item;
    attribute.for_group = for_group;
    catalog.attributes.push_back(attribute);
  }
  ObjectSessionRecord record;
  record.object_kind = u"catalog";
  record.fields.push_back({field::LogicalFieldRef::standard_field(5), {}});
  record.fields.back().value.kind = value::kind::number;
  record.fields.back().value.number = u"1";  // a group
  FieldEntry own{field::LogicalFieldRef::attribute_field(u"34"), {}};
  own.value.kind = value::kind::string;
  own.value.text = u"своё";
  record.fields.push_back(own);

  object_runtime::CatalogObjectState element;
  prepare_stored_catalog_attributes(catalog, record, {}, nullptr, element);
  EXPECT_TRUE(element.periodic_entries.empty());  // a new card has no storage identity
  prepare_new_catalog_attributes(catalog, record, {}, nullptr, element);
  ASSERT_EQ(element.periodic_entries.size(), 2u);
  EXPECT_EQ(element.periodic_entries[0].attribute, u"32");
  EXPECT_EQ(element.periodic_entries[0].value.number, u"0");
  EXPECT_EQ(element.periodic_entries[1].value.text, u"своё");
  // Entries already present are left alone.
  prepare_new_catalog_attributes(catalog, record, {}, nullptr, element);
  EXPECT_EQ(element.periodic_entries.size(), 2u);
}

TEST(CardPreparation, PendingRowEditsAndOverlaysReplaceInPlaceAndAppendNewFields) {
  const field::LogicalFieldRef name = field::LogicalFieldRef::attribute_field(u"1");
  const field::LogicalFieldRef count = field::LogicalFieldRef::attribute_field(u"2");
  std::vector<RowEntry> rows(2);
  rows[0].line_key = u"a";
  rows[1].line_key = u"b";
  rows[0].fields = {{name, value::make_undefined_v7_value()}};
  value::V7Value text;
  text.kind = value::kind::string;
  text.text = u"правка";
  overlay_row_drafts(rows, {{u"a", {name, text}}, {u"a", {count, text}}, {u"c", {name, text}}});
  ASSERT_EQ(rows[0].fields.size(), 2u);
  EXPECT_EQ(rows[0].fields[0].value.text, u"правка");
  EXPECT_EQ(rows[0].fields[1].field, count);
  EXPECT_TRUE(rows[1].fields.empty());

  std::vector<object_runtime::FieldValue> values(1);
  values[0].field = name;
  values[0].caption = u"Наименование";
  values[0].has_stored_text = true;
  values[0].stored_text = u"старое";
  overlay_field_entries(values, {{count, text}, {name, text}});
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].value.text, u"правка");
  EXPECT_FALSE(values[0].has_stored_text);  // the stored text described the old value
  EXPECT_EQ(values[1].field, count);

  // A new form row becomes a line without a key; the row flag travels with it.
  RowEntry fresh;
  fresh.line_key = u"ui-copy-line:1";
  fresh.is_new = true;
  const auto lines = lines_from_rows({fresh}, u"50");
  ASSERT_TRUE(lines);
  EXPECT_TRUE((*lines)[0].reference.empty);
  EXPECT_TRUE((*lines)[0].reference.storage.empty());
  EXPECT_EQ((*lines)[0].flags[0], 1);
  EXPECT_FALSE(lines_from_rows({fresh}, u"").has_value());  // no document: no line reference
}

}  // namespace card_preparation_test
}  // namespace pelmora77::application
