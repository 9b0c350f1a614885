#include "data/dbf/bindings/table_logical_fields.h"

#include <gtest/gtest.h>

#include "core/text/text.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field.h"

namespace pelmora77::data {
namespace {

application::MetadataParameter column_attribute(const char16_t* id, const char16_t* name) {
  application::MetadataParameter parameter;
  parameter.id = id;
  parameter.name = name;
  parameter.alias = name;
  return parameter;
}

BindingEntry bound_column(int32_t kind, const char16_t* identity, const char16_t* attribute,
                          const char16_t* column, bool confirmed, const char16_t* name = u"") {
  BindingEntry entry;
  entry.object_kind_code = kind;
  entry.owner_code = kind;
  entry.identity = identity;
  entry.field = field::LogicalFieldRef::attribute_field(attribute);
  entry.storage_kind = storage_kind::attribute_column;
  entry.column = column;
  entry.confirmed = confirmed;
  entry.name = name;
  return entry;
}

// Catalog 33 with attributes 45 (bound to SP45) and 46, 47 (both claiming SP46), an unconfirmed
// 48 and a binding 49 that the model no longer knows; common document attribute 12.
struct LogicalFieldsFixture {
  application::ApplicationModel model;
  BindingRegistry bindings;

  LogicalFieldsFixture() {
    application::MetadataObject goods;
    goods.id = u"33";
    goods.kind = u"catalog";
    goods.attributes = {column_attribute(u"45", u"Цена"), column_attribute(u"46", u"Вес"),
                        column_attribute(u"47", u"Объём"), column_attribute(u"48", u"Цвет")};
    model.objects = {goods};
    model.common_attributes = {column_attribute(u"12", u"Автор")};
    bindings.add(bound_column(object_kind::catalog, u"33", u"45", u"SP45", true));
    bindings.add(bound_column(object_kind::catalog, u"33", u"46", u"sp46", true));
    bindings.add(bound_column(object_kind::catalog, u"33", u"47", u"SP46", true));
    bindings.add(bound_column(object_kind::catalog, u"33", u"48", u"SP48", false));
    bindings.add(bound_column(object_kind::catalog, u"33", u"49", u"SP49", true));
    bindings.add(bound_column(object_kind::catalog, u"33", u"50", u"SP50", true, u"Старое"));
  }
};

std::vector<database::Field> columns_named(std::initializer_list<const char*> names) {
  std::vector<database::Field> layout;
  for (const char* name : names) layout.push_back(database::Field{name, 'C', 10, 0});
  return layout;
}

// "<column>=<kind>:<name or number>:<caption>" for each entry, for compact expectations.
std::vector<std::string> described(const std::vector<TableLogicalField>& entries) {
  std::vector<std::string> out;
  const auto narrow = [](const std::u16string& s) { return utf16_to_utf8(s); };
  for (const TableLogicalField& entry : entries) {
    const std::string id = entry.field.kind == field::form::standard
                               ? std::to_string(entry.field.number)
                               : narrow(entry.field.name);
    out.push_back(std::to_string(entry.field.kind) + ":" + id + ":" + narrow(entry.caption));
  }
  return out;
}

TEST(TableLogicalFields, CatalogColumnsByStandardNumberAndBinding) {
  const LogicalFieldsFixture fixture;
  const auto layout =
      columns_named({"ID", "CODE", "DESCR", "SP45", "SP46", "SP48", "SP49", "SP50", "OTHER"});
  const auto entries = describe_table_logical_fields(layout, object_kind::catalog, u"33",
                                                     fixture.model, fixture.bindings);
  // SP46 is claimed twice, SP48 is unconfirmed, OTHER is nobody's.
  const std::vector<std::string> expected = {
      "1:13:" + utf16_to_utf8(standard_field_caption(13)),
      "1:1:" + utf16_to_utf8(standard_field_caption(1)),
      "1:2:" + utf16_to_utf8(standard_field_caption(2)),
      "0:45:Цена",
      "0:49:Реквизит",
      "0:50:Старое",
  };
  EXPECT_EQ(described(entries), expected);
}

TEST(TableLogicalFields, JournalColumnsOfCommonAttributes) {
  const LogicalFieldsFixture fixture;
  const auto layout = columns_named({"IDDOC", "SP12", "SP1A", "SP", "SP13"});
  const auto entries = describe_table_logical_fields(layout, object_kind::journal, u"",
                                                     fixture.model, fixture.bindings);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].field, field::LogicalFieldRef::standard_field(13));
  EXPECT_EQ(entries[1].field, field::LogicalFieldRef::attribute_field(u"12"));
  EXPECT_EQ(entries[1].caption, u"Автор");
  // The same column of a catalog table is not read as a common document attribute.
  EXPECT_TRUE(describe_table_logical_fields(columns_named({"SP12"}), object_kind::catalog, u"33",
                                            fixture.model, fixture.bindings)
                  .empty());
}

TEST(TableLogicalFields, ColumnAttributeLookupsAndSuffixes) {
  LogicalFieldsFixture fixture;
  application::ChartOfAccountsDefinition chart;
  chart.id = u"77";
  fixture.model.accounting.charts = {chart};
  fixture.model.accounting.account_attributes = {column_attribute(u"90", u"Валютный")};
  const auto& model = fixture.model;
  EXPECT_NE(find_column_attribute(model, u"catalog", u"33", u"45"), nullptr);
  EXPECT_EQ(find_column_attribute(model, u"catalog", u"33", u"12"), nullptr);
  EXPECT_NE(find_column_attribute(model, u"journal", u"", u"12"), nullptr);
  EXPECT_NE(find_column_attribute(model, u"document", u"99", u"12"), nullptr);
  EXPECT_EQ(find_column_attribute(model, u"catalog", u"33", u"4 5"), nullptr);
  EXPECT_NE(find_column_attribute(model, u"account", u"77", u"90"), nullptr);
  EXPECT_EQ(find_column_attribute(model, u"account", u"78", u"90"), nullptr);

  EXPECT_EQ(decimal_suffix(u"SP123", 2), u"123");
  EXPECT_EQ(decimal_suffix(u"SP12A", 2), u"");
  EXPECT_EQ(decimal_suffix(u"SP", 2), u"");
  EXPECT_EQ(decimal_suffix(u"SP", 7), u"");

  application::MetadataParameter names;
  names.name = u"Имя";
  EXPECT_EQ(attribute_storage_name(names), u"Имя");
  names.title = u"Заголовок";
  EXPECT_EQ(attribute_storage_name(names), u"Заголовок");
  names.alias = u"Псевдоним";
  EXPECT_EQ(attribute_storage_name(names), u"Псевдоним");
}

TEST(TableLogicalFields, EntriesOfAnObjectAndOfNone) {
  const LogicalFieldsFixture fixture;
  EXPECT_EQ(fixture.bindings.entries_of(object_kind::catalog, u"33").size(), 6u);
  EXPECT_TRUE(fixture.bindings.entries_of(object_kind::catalog, u"77").empty());
  EXPECT_EQ(&fixture.bindings.entries_of(object_kind::catalog, u"77"),
            &fixture.bindings.entries_of(object_kind::document_header, u"1"));
}

}  // namespace
}  // namespace pelmora77::data
