#include "data/dbf/provider/provider_lookups.h"

#include <gtest/gtest.h>

#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"

namespace pelmora77::data {
namespace {

application::MetadataParameter lookup_attribute(const char16_t* id) {
  application::MetadataParameter parameter;
  parameter.id = id;
  return parameter;
}

application::MetadataObject lookup_object(const char16_t* id, const char16_t* kind,
                                          const char16_t* name) {
  application::MetadataObject object;
  object.id = id;
  object.kind = kind;
  object.name = name;
  return object;
}

// Catalog 33 "Товары", document 50 "Приход", enumerations "Статусы" and "Склады" (the second
// also a catalog's name), chart 77 with account 41; common document attribute 12.
struct LookupModel {
  application::ApplicationModel model;

  LookupModel() {
    auto goods = lookup_object(u"33", u"catalog", u"Товары");
    goods.attributes = {lookup_attribute(u"45")};
    model.objects = {goods, lookup_object(u"50", u"document", u"Приход"),
                     lookup_object(u"34", u"catalog", u"Склады")};
    model.common_attributes = {lookup_attribute(u"12")};
    application::EnumerationDefinition statuses;
    statuses.id = u"60";
    statuses.name = u"Статусы";
    application::EnumerationValue open;
    open.id = u"61";
    open.name = u"Открыт";
    statuses.values = {open};
    application::EnumerationDefinition stores;
    stores.id = u"62";
    stores.name = u"Склады";
    model.enumerations = {statuses, stores};
    application::ChartOfAccountsDefinition chart;
    chart.id = u"77";
    chart.chart_code = u"Хозрасчетный";
    application::AccountDefinition account;
    account.id = u"41";
    account.account_code = u"41.1";
    chart.accounts = {account};
    model.accounting.charts = {chart};
    model.indexable = true;
  }
};

TEST(ProviderLookups, AttributesAndNamesById) {
  const LookupModel m;
  const auto attribute = field::LogicalFieldRef::attribute_field;
  EXPECT_NE(find_attribute_by_id(m.model, u"catalog", u"33", attribute(u"45")), nullptr);
  EXPECT_EQ(find_attribute_by_id(m.model, u"catalog", u"33", attribute(u"4x")), nullptr);
  EXPECT_EQ(
      find_attribute_by_id(m.model, u"catalog", u"33", field::LogicalFieldRef::standard_field(1)),
      nullptr);
  EXPECT_NE(find_attribute_by_id(m.model, u"document", u"50", attribute(u"12")), nullptr);
  EXPECT_NE(find_attribute_by_id(m.model, u"journal", u"", attribute(u"12")), nullptr);
  EXPECT_EQ(find_attribute_by_id(m.model, u"catalog", u"33", attribute(u"12")), nullptr);

  EXPECT_EQ(object_name_by_id(m.model, u"catalog", u"33"), u"Товары");
  EXPECT_EQ(object_name_by_id(m.model, u"document", u"50"), u"Приход");
  EXPECT_EQ(object_name_by_id(m.model, u"document", u"33"), u"");
  EXPECT_EQ(object_name_by_id(m.model, u"journal", u"50"), u"");
}

std::string reference_summary(const std::optional<value::V7Value>& value) {
  if (!value) return "none";
  const auto narrow = [](const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  };
  const value::Reference& r = value->reference;
  return std::to_string(value->kind) + " " + narrow(r.object_kind) + ":" + narrow(r.metadata) +
         ":" + (r.empty ? "empty" : narrow(r.storage) + narrow(r.logical));
}

TEST(ProviderLookups, TypedReferencesFromTypeNames) {
  const LookupModel m;
  const metadata::MetadataUniverse universe(&m.model);
  struct Case {
    std::u16string type;
    std::u16string identity;
    std::string expected;
  };
  const Case cases[] = {
      {u"Товары", u"dbf-id:202020202031202020", "8 catalog:33:dbf-id:202020202031202020"},
      {u"Товары", u"", "8 catalog:33:empty"},
      {u"Товары", u"     1   ", "none"},  // raw bytes are no identity text
      {u"Приход", u"dbf-id:20", "10 document:50:dbf-id:20"},
      {u"Статусы", u"Открыт", "12 enumeration:60:61"},
      {u"Статусы", u"Закрыт", "none"},
      {u"Склады", u"", "none"},  // a catalog and an enumeration at once
      {u"Хозрасчетный", u"41.1", "13 account:77:41"},
      {u"Хозрасчетный", u"99", "none"},
      {u"Неизвестный", u"", "none"},
      {u"", u"", "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reference_summary(make_typed_reference(&universe, c.type, {c.identity})), c.expected)
        << c.expected;
  }
  EXPECT_FALSE(make_typed_reference(nullptr, u"Товары", {}));
}

TEST(ProviderLookups, ListTargetsColumnStatesAndProbes) {
  const LookupModel m;
  ListReadTarget target;
  EXPECT_FALSE(set_account_list_target(target, m.model, u"Другой"));
  EXPECT_FALSE(target.set);
  EXPECT_TRUE(set_account_list_target(target, m.model, u"Хозрасчетный"));
  EXPECT_EQ(target.kind_code, 13);
  EXPECT_EQ(target.kind_word, u"account");
  EXPECT_EQ(target.identity, u"77");
  set_list_target(target, 0, u"catalog", u"33");
  EXPECT_EQ(target.kind_word, u"catalog");

  const std::vector<field::LogicalFieldRef> planned = {
      field::LogicalFieldRef::standard_field(1), field::LogicalFieldRef::attribute_field(u"45"),
      field::LogicalFieldRef::standard_field(2)};
  const std::vector<int> states = {10, 20};
  EXPECT_EQ(*find_column_state(planned, states, field::LogicalFieldRef::attribute_field(u"45")),
            20);
  EXPECT_EQ(find_column_state(planned, states, field::LogicalFieldRef::standard_field(2)),
            nullptr);  // the states end before it
  EXPECT_EQ(find_column_state(planned, states, field::LogicalFieldRef::standard_field(3)), nullptr);

  const std::map<std::u16string, int> by_key = {{u"ценапродажи", 1}};
  EXPECT_EQ(*find_by_name_key(by_key, u" Цена_Продажи "), 1);
  EXPECT_EQ(find_by_name_key(by_key, u"Цена"), nullptr);

  EXPECT_TRUE(is_blank_text(u""));
  EXPECT_TRUE(is_blank_text(u" \t\r\n"));
  EXPECT_FALSE(is_blank_text(u" \v "));

  const std::string rows = "AB  1CD  2";
  TableImageProbe image{true, reinterpret_cast<const uint8_t*>(rows.data()), 5, 2};
  const auto probe = [&](const std::string& bytes) {
    return image_contains_bytes(image, reinterpret_cast<const uint8_t*>(bytes.data()),
                                bytes.size());
  };
  EXPECT_EQ(probe("1CD"), true);  // across two rows
  EXPECT_EQ(probe("ZZ"), false);
  EXPECT_EQ(probe(""), std::nullopt);
  image.row_count = 1;
  EXPECT_EQ(probe("CD"), false);
  image.loaded = false;
  EXPECT_EQ(probe("AB"), std::nullopt);
}

}  // namespace
}  // namespace pelmora77::data
