// The demo base's constants and the periodic sale price of its goods, read through the constant
// source with their types, and a goods list filtered on the price in force on a date.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/text/text.h"
#include "data/constants/constant_reads.h"
#include "data/constants/constant_value_source.h"
#include "data/dbf/provider/dbf_provider.h"
#include "metadata/model/application_model.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::constant {
namespace {
namespace demo_constants_cases {

using test::wide;

class DemoConstants : public ::testing::Test {
 protected:
  DemoConstants() : model_(demo::demo_model(test::demo_description())) {
    test::write_demo_base_into(dir_.path());
  }
  const application::ConstantDefinition& constant(const std::u16string& name) const {
    for (const application::ConstantDefinition& constant : model_.constants) {
      if (constant.name == name) return constant;
    }
    throw std::runtime_error("no demo constant");
  }
  const application::MetadataParameter& sale_price() const {
    for (const application::MetadataObject& object : model_.objects) {
      if (object.name != u"Товары") continue;
      for (const application::MetadataParameter& attribute : object.attributes) {
        if (attribute.name == u"ЦенаПродажи") return attribute;
      }
    }
    throw std::runtime_error("no periodic price");
  }
  test::TempDir dir_;
  application::ApplicationModel model_;
};

// The tenth element of the goods ("     A   ", a good, not a folder).
value::Reference tenth_good() {
  value::Reference good;
  good.object_kind = u"catalog";
  good.metadata = u"20";
  good.storage = u"dbf-id:202020202041202020";
  good.identity_mode = value::identity_mode::storage;
  return good;
}

TEST_F(DemoConstants, EachConstantReadsBackWithItsType) {
  DbfConstantValueSource source(wide(dir_.path()));
  const ConvertedConstantValue name =
      read_typed_constant(source, constant(u"НазваниеОрганизации"), {});
  ASSERT_TRUE(name.ok) << module::utf16_to_utf8(name.code);
  EXPECT_EQ(name.value.kind, value::kind::string);
  EXPECT_EQ(trim_whitespace(name.value.text), u"ООО Пелмора");

  const ConvertedConstantValue warehouse =
      read_typed_constant(source, constant(u"ОсновнойСклад"), {});
  ASSERT_TRUE(warehouse.ok) << module::utf16_to_utf8(warehouse.code);
  EXPECT_EQ(warehouse.value.kind, value::kind::catalog_reference);
  EXPECT_EQ(warehouse.value.reference.metadata, u"40");
  EXPECT_EQ(warehouse.value.reference.storage, u"dbf-id:202020202031202020");

  const ConvertedConstantValue rate = read_typed_constant(source, constant(u"СтавкаНДС"), {});
  ASSERT_TRUE(rate.ok) << module::utf16_to_utf8(rate.code);
  EXPECT_EQ(rate.value.kind, value::kind::number);
  EXPECT_EQ(rate.value.number, u"20");

  const ConvertedConstantValue start =
      read_typed_constant(source, constant(u"ДатаНачалаУчета"), {});
  ASSERT_TRUE(start.ok) << module::utf16_to_utf8(start.code);
  EXPECT_EQ(start.value.kind, value::kind::date);
  EXPECT_EQ(start.value.date, u"2026-01-01 00:00:00");
}

TEST_F(DemoConstants, ThePeriodicPriceIsTheOneInForceOnTheDate) {
  DbfConstantValueSource source(wide(dir_.path()));
  const auto price_on = [&](const char16_t* date) {
    const ConvertedConstantValue read =
        read_constant_value(source, sale_price(), tenth_good(), date, std::nullopt);
    EXPECT_TRUE(read.ok) << module::utf16_to_utf8(read.code);
    return read.value.number;
  };
  const std::u16string january = price_on(u"2026-01-15");
  const std::u16string february = price_on(u"2026-02-01");
  const std::u16string march = price_on(u"2026-03-31");
  EXPECT_NE(january, february);
  EXPECT_NE(february, march);
  EXPECT_EQ(price_on(u"2026-01-31"), january);
  EXPECT_EQ(price_on(u"2026-12-31"), march);
  EXPECT_EQ(price_on(u"2025-12-31"), u"0");  // never set before the data begins
}

TEST_F(DemoConstants, AGoodsListFilteredOnThePeriodicPriceReadsItOnTheListsDate) {
  auto model = std::make_shared<application::ApplicationModel>(model_);
  std::shared_ptr<data::DbfApplicationDataSession> session =
      data::open_data_session(wide(dir_.path()), model, 1);
  std::shared_ptr<data::DbfApplicationDataProvider> provider =
      session->create_provider(wide(dir_ / "settings"));
  DbfConstantValueSource source(wide(dir_.path()));
  const std::u16string january =
      read_constant_value(source, sale_price(), tenth_good(), u"2026-01-15", std::nullopt)
          .value.number;

  // Equal to the tenth good's January price: in January the tenth good passes; in March its
  // price has risen and it does not.
  data::AdvancedCondition condition;
  condition.field = field::LogicalFieldRef::attribute_field(sale_price().id);
  condition.operation = 0;
  condition.value.plain = january;
  condition.active = true;
  data::JournalPageRequest request;
  request.metadata_identity = u"20";
  request.fields = {field::LogicalFieldRef::standard_field(1)};
  request.advanced_conditions = {condition};
  request.periodic_date = u"2026-01-15";
  const data::DataPage in_january = provider->read_catalog_list_page(request);
  ASSERT_EQ(in_january.code, u"ok") << module::utf16_to_utf8(in_january.message);
  bool tenth = false;
  for (const data::DataRow& row : in_january.rows) tenth |= row.identity == tenth_good().storage;
  EXPECT_TRUE(tenth);

  request.periodic_date = u"2026-03-15";
  const data::DataPage in_march = provider->read_catalog_list_page(request);
  ASSERT_EQ(in_march.code, u"ok");
  for (const data::DataRow& row : in_march.rows) EXPECT_NE(row.identity, tenth_good().storage);
}

}  // namespace demo_constants_cases
}  // namespace
}  // namespace pelmora77::constant
