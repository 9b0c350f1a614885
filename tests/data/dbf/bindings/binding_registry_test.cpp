#include "data/dbf/bindings/binding_registry.h"

#include <gtest/gtest.h>

#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/session/dictionary_reader.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field.h"

namespace pelmora77::data {
namespace {

application::MetadataParameter attribute(const char16_t* id, const char16_t* name,
                                         const char16_t* type, int32_t length) {
  application::MetadataParameter parameter;
  parameter.id = id;
  parameter.name = name;
  parameter.type_code = type;
  parameter.length = length;
  return parameter;
}

// A catalog 33 with a confirmed column, an unlimited string and an unconfirmed attribute; a
// document 50 whose common attribute is found only in the journal; two constants and an
// enumeration.
struct Fixture {
  application::ApplicationModel model;
  std::vector<DictionaryTable> tables;

  explicit Fixture(bool blob_table_complete) {
    application::MetadataObject goods;
    goods.id = u"33";
    goods.kind = u"catalog";
    goods.name = u"Товары";
    goods.attributes = {
        attribute(u"45", u"Цена", u"Число", 10), attribute(u"46", u"Комментарий", u"Строка", 0),
        attribute(u"47", u"Вес", u"Число", 10), attribute(u"45", u"Дубль", u"Число", 12),
        attribute(u"4a", u"Плохой", u"Число", 1)};
    application::MetadataParameter periodic = attribute(u"48", u"Курс", u"Строка", 0);
    periodic.periodic = true;
    goods.attributes.push_back(periodic);
    application::MetadataObject receipt;
    receipt.id = u"50";
    receipt.kind = u"document";
    receipt.name = u"Приход";
    application::MetadataParameter line = attribute(u"51", u"Товар", u"Справочник", 9);
    line.table_part = true;
    line.reference_kind = u"catalog";
    line.reference_target = u"33";
    receipt.attributes = {line};
    application::MetadataObject main_journal;
    main_journal.id = u"70";
    main_journal.kind = u"journal";
    main_journal.attributes = {attribute(u"71", u"Сумма", u"Число", 12)};
    model.objects = {goods, receipt, main_journal};
    model.common_attributes = {attribute(u"60", u"Автор", u"Строка", 20)};
    application::ConstantDefinition name;
    name.id = u"80";
    application::ConstantDefinition rate;
    rate.id = u"81";
    rate.periodic = true;
    application::ConstantDefinition bad;
    bad.id = u"8x";
    model.constants = {name, rate, bad};
    application::EnumerationDefinition units;
    units.id = u"10";
    model.enumerations = {units};

    DictionaryTable catalog{u"SC33", u"Справочник Товары", u"catalog", u"33", {}, 0, {}, {}};
    catalog.fields = {{u"SP45", u"Цена", u"N", u"10", u"2"}};
    DictionaryTable lines{u"DT50", u"Строки", u"document-lines", u"50", {}, 2, u"DH50", {}};
    lines.fields = {{u"SP51", u"Товар", u"C", u"9", u"0"}};
    DictionaryTable journal{u"1SJOURN", u"Журнал", u"journal", u"", {}, 3, {}, {}};
    journal.fields = {{u"SP60", u"Автор", u"C", u"20", u"0"}};
    DictionaryTable blob{u"1SBLOB", u"", u"system", u"", {}, 4, {}, {}};
    blob.fields = {{u"FIELDID", u"", u"C", u"4", u"0"},
                   {u"OBJID", u"", u"C", u"9", u"0"},
                   {u"BLOCKNO", u"", u"N", u"4", u"0"}};
    if (blob_table_complete) blob.fields.push_back({u"BLOCK", u"", u"C", u"80", u"0"});
    tables = {catalog, lines, journal, blob};
  }
};

const BindingEntry* find(const BindingRegistry& registry, int32_t kind, const char16_t* identity,
                         const char16_t* field) {
  return registry.find(kind, identity, field::LogicalFieldRef::attribute_field(field));
}

TEST(BindingRegistry, RoutesEveryKindOfField) {
  const Fixture fixture(true);
  const BindingRegistry registry = build_binding_routes(fixture.model, fixture.tables);
  struct Case {
    int32_t kind;
    const char16_t* identity;
    const char16_t* field;
    int32_t storage;
    const char16_t* column;
    bool confirmed;
    const char16_t* label;
  };
  const Case cases[] = {
      {0, u"33", u"45", storage_kind::attribute_column, u"SP45", true, u""},
      {0, u"33", u"46", storage_kind::outside_row, u"SP46", true, u"1sblob-unlimited-string"},
      {0, u"33", u"47", storage_kind::attribute_column, u"SP47", false, u"dd-field-unconfirmed"},
      {0, u"33", u"48", storage_kind::attribute_column, u"SP48", false, u"dd-field-unconfirmed"},
      {2, u"50", u"51", storage_kind::attribute_column, u"SP51", true, u""},
      {1, u"50", u"60", storage_kind::attribute_column, u"SP60", true, u""},
      {4, u"80", u"80", storage_kind::constant_route, u"", true, u"constant-route"},
      {4, u"81", u"81", storage_kind::constant_route, u"", true, u"periodic-constant-route"},
      {5, u"10", u"10", storage_kind::enumeration_route, u"", true, u"metadata-enumeration-route"},
  };
  for (const Case& c : cases) {
    const BindingEntry* entry = find(registry, c.kind, c.identity, c.field);
    ASSERT_NE(entry, nullptr) << c.kind;
    EXPECT_EQ(entry->storage_kind, c.storage);
    EXPECT_EQ(entry->column, c.column);
    EXPECT_EQ(entry->confirmed, c.confirmed);
    EXPECT_EQ(entry->route_label, c.label);
  }
  EXPECT_EQ(find(registry, 0, u"33", u"45")->length, 10);  // the first of two keys wins
  EXPECT_EQ(find(registry, 0, u"33", u"4a"), nullptr);
  EXPECT_EQ(find(registry, 4, u"8x", u"8x"), nullptr);
  EXPECT_EQ(registry.owner_entries(0, u"33").size(), 4u);
  // A reference attribute declares the kind and the object kind it refers to, which the
  // reference encoders check written values against.
  const BindingEntry* goods_line = find(registry, 2, u"50", u"51");
  EXPECT_EQ(goods_line->type_detail_1, u"catalog");
  EXPECT_EQ(goods_line->type_detail_2, u"33");
}

TEST(BindingRegistry, UnlimitedStringsNeedACompleteBlobTable) {
  const Fixture fixture(false);
  const BindingRegistry registry = build_binding_routes(fixture.model, fixture.tables);
  EXPECT_EQ(find(registry, 0, u"33", u"46")->route_label, u"dd-field-unconfirmed");
}

TEST(BindingRegistry, FingerprintFollowsEveryEntry) {
  EXPECT_EQ(BindingRegistry().fingerprint(), u"14650FB0739D0383");
  BindingRegistry empty;
  empty.compute_fingerprint();
  EXPECT_EQ(empty.fingerprint(), u"14650FB0739D0383");
  Fixture fixture(true);
  const std::u16string first = build_binding_routes(fixture.model, fixture.tables).fingerprint();
  EXPECT_EQ(build_binding_routes(fixture.model, fixture.tables).fingerprint(), first);
  fixture.model.objects[0].attributes[0].length = 11;
  EXPECT_NE(build_binding_routes(fixture.model, fixture.tables).fingerprint(), first);
  fixture.model.objects[0].attributes[0].length = 10;
  fixture.model.objects[0].attributes[3].length = 99;  // the dropped duplicate is not hashed
  EXPECT_EQ(build_binding_routes(fixture.model, fixture.tables).fingerprint(), first);
}

TEST(LogicalFieldRoutes, ResolveThroughBindingsModelAndLayout) {
  const Fixture fixture(true);
  const BindingRegistry registry = build_binding_routes(fixture.model, fixture.tables);
  const std::vector<database::Field> layout = {
      {"ID", 'C', 9, 0}, {"CODE", 'C', 5, 0}, {"SP45", 'N', 10, 2}, {"IDDOC", 'C', 9, 0}};
  struct Case {
    field::LogicalFieldRef field;
    int32_t kind;
    const char16_t* identity;
    bool ok;
    const char16_t* column_or_error;
    bool not_stored;
    bool outside_row;
  };
  const auto attr = field::LogicalFieldRef::attribute_field;
  const auto standard = field::LogicalFieldRef::standard_field;
  const Case cases[] = {
      {standard(13), 0, u"33", true, u"ID", false, false},
      {standard(13), 1, u"50", true, u"IDDOC", false, false},
      {standard(0), 0, u"33", false, u"logical-field-unresolved", false, false},
      {standard(14), 0, u"33", false, u"logical-field-unresolved", false, false},
      {standard(2), 0, u"33", false, u"logical-field-unresolved", false, false},
      {field::LogicalFieldRef::named_field(u"Имя"), 0, u"33", true, u"", true, false},
      {attr(u"45"), 0, u"33", true, u"SP45", false, false},
      {attr(u"46"), 0, u"33", true, u"", false, true},
      {attr(u"47"), 0, u"33", false, u"dd-field-unconfirmed", false, false},
      {attr(u"4a"), 0, u"33", false, u"logical-field-unresolved", false, false},
      {attr(u"60"), 3, u"70", true, u"SP60", false, false},  // common: no layout check
      {attr(u"71"), 3, u"70", true, u"", true, false},       // a journal column of no document
      {attr(u"99"), 0, u"33", false, u"logical-field-unresolved", false, false},
  };
  for (const Case& c : cases) {
    LogicalFieldRoute route;
    std::u16string error;
    const bool ok = resolve_logical_field_route(layout, c.field, c.kind, c.identity, &fixture.model,
                                                &registry, &route, &error);
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(ok ? route.column : error, c.column_or_error);
    if (ok) {
      EXPECT_EQ(route.not_stored, c.not_stored);
      EXPECT_EQ(route.outside_row, c.outside_row);
    }
  }
  // Without a model no attribute resolves, even with a binding.
  LogicalFieldRoute route;
  std::u16string error;
  EXPECT_FALSE(resolve_logical_field_route(layout, attr(u"45"), 0, u"33", nullptr, &registry,
                                           &route, &error));
  EXPECT_FALSE(resolve_logical_field_route(layout, attr(u"45"), 0, u"33", nullptr, &registry,
                                           nullptr, &error));
  EXPECT_EQ(error, u"logical-field-unresolved");
}

TEST(LogicalFieldRoutes, StrictListsStopAndLenientListsKeepGoing) {
  const Fixture fixture(true);
  const std::vector<database::Field> layout = {{"ID", 'C', 9, 0}, {"SP45", 'N', 10, 2}};
  const std::vector<field::LogicalFieldRef> fields = {
      field::LogicalFieldRef::standard_field(13), field::LogicalFieldRef::standard_field(7),
      field::LogicalFieldRef::attribute_field(u"99")};
  std::vector<LogicalFieldRoute> routes;
  std::u16string error;
  EXPECT_FALSE(resolve_logical_field_routes(layout, fields, 0, u"33", &fixture.model, nullptr,
                                            &routes, &error, false));
  EXPECT_EQ(error, u"logical-field-unresolved;system=7");
  EXPECT_EQ(routes.size(), 1u);
  const std::vector<field::LogicalFieldRef> attribute_first = {fields[2]};
  EXPECT_FALSE(resolve_logical_field_routes(layout, attribute_first, 0, u"33", &fixture.model,
                                            nullptr, &routes, &error, false));
  EXPECT_EQ(error, u"logical-field-unresolved;metadata-id=99");
  EXPECT_TRUE(resolve_logical_field_routes(layout, fields, 0, u"33", &fixture.model, nullptr,
                                           &routes, &error, true));
  ASSERT_EQ(routes.size(), 3u);
  EXPECT_TRUE(routes[1].outside_row);
  EXPECT_TRUE(routes[2].outside_row);
  EXPECT_EQ(routes[1].column, u"");
}

}  // namespace
}  // namespace pelmora77::data

namespace pelmora77::data {
namespace binding_lookup_test {

// The lookup key is exact: the binding kind, the object name to the letter, the field's route.
TEST(BindingRegistryLookup, KindNameAndRouteMustMatchExactly) {
  BindingRegistry registry;
  BindingEntry entry;
  entry.object_kind_code = 0;
  entry.identity = u"Товары";
  entry.field = field::LogicalFieldRef::attribute_field(u"Цена");
  entry.column = u"SP21";
  registry.add(entry);
  const field::LogicalFieldRef price = field::LogicalFieldRef::attribute_field(u"Цена");
  ASSERT_NE(registry.find(0, u"Товары", price), nullptr);
  EXPECT_EQ(registry.find(0, u"Товары", price)->column, u"SP21");
  EXPECT_EQ(registry.find(1, u"Товары", price), nullptr);
  EXPECT_EQ(registry.find(0, u"товары", price), nullptr);
  EXPECT_EQ(registry.find(0, u"Товары ", price), nullptr);
  EXPECT_EQ(registry.find(0, u"Товары", field::LogicalFieldRef::standard_field(0)), nullptr);
}

}  // namespace binding_lookup_test
}  // namespace pelmora77::data
