// The stored history of periodic values: settings of a periodic constant and of the periodic
// attributes of catalog elements, grouped from their parts, ordered both ways, paged by offset
// and by token, and the refusals of malformed requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/constants/constant_value_source.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"
#include "tests/data/dbf/writes/constants/constants_table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::constant {
namespace {
namespace periodic_history_cases {

using test::TempDir;
using test::wide;
using test::constants_table::write_constants_table;

constexpr char kNoObject[] = "     0   ";
constexpr char kElement[] = "     7   ";
constexpr char kOther[] = "     8   ";

// Constant 46 "Курс" (periodic number), constant 49 "Название" (plain); catalog 20 "Товары"
// with the periodic attribute 47 "Цена" and the periodic string 48 "Примечание".
application::ApplicationModel history_model() {
  application::ApplicationModel model;
  application::ConstantDefinition rate;
  rate.id = u"46";
  rate.name = u"Курс";
  rate.type_code = u"N";
  rate.length = 10;
  rate.precision = 4;
  rate.periodic = true;
  model.constants.push_back(rate);
  application::ConstantDefinition name = rate;
  name.id = u"49";
  name.name = u"Название";
  name.periodic = false;
  model.constants.push_back(name);
  application::MetadataObject goods;
  goods.id = u"20";
  goods.kind = u"catalog";
  goods.name = u"Товары";
  application::MetadataParameter price;
  price.id = u"47";
  price.name = u"Цена";
  price.type_code = u"N";
  price.length = 10;
  price.precision = 2;
  price.periodic = true;
  goods.attributes.push_back(price);
  application::MetadataParameter note = price;
  note.id = u"48";
  note.name = u"Примечание";
  note.type_code = u"S";
  note.length = 30;
  goods.attributes.push_back(note);
  model.objects.push_back(goods);
  model.constants_loaded = true;
  model.indexable = true;
  return model;
}

value::Reference element(const char16_t* storage) {
  value::Reference owner;
  owner.object_kind = u"catalog";
  owner.metadata = u"20";
  owner.storage = storage;
  owner.identity_mode = value::identity_mode::storage;
  return owner;
}

class PeriodicHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_constants_table(dir_.path(),
                          {{kNoObject, "  1A", "20240301", "1.5"},
                           {kNoObject, "  1A", "20240101", "1.1"},
                           {kNoObject, "  1A", "20240201", "1.2"},
                           {kNoObject, "  1A", "20240201", "9.9", kNoObject, "  0", true},
                           {kElement, "  1B", "20240105", "10.00"},
                           {kElement, "  1C", "20240105", " world", kNoObject, "  1"},
                           {kElement, "  1C", "20240105", "hello", kNoObject, "  0"},
                           {kOther, "  1B", "20240110", "20.00"}},
                          false);
  }
  HistoryReadResult read(const HistoryRequest& request) {
    DbfConstantValueSource source(wide(dir_.path()));
    return source.read_history(names_, request);
  }
  TempDir dir_;
  application::ApplicationModel model_ = history_model();
  metadata::MetadataUniverse names_{&model_};
};

std::vector<std::u16string> numbers(const HistoryReadResult& result) {
  std::vector<std::u16string> values;
  for (const HistoryRecord& record : result.records) values.push_back(record.value.number);
  return values;
}

TEST_F(PeriodicHistoryTest, AConstantsSettingsPageBothWays) {
  HistoryRequest request;
  request.name = u"Курс";
  HistoryReadResult result = read(request);
  ASSERT_TRUE(result.ok) << result.code;
  EXPECT_EQ(result.total, 3u);
  EXPECT_EQ(numbers(result), (std::vector<std::u16string>{u"1.1", u"1.2", u"1.5"}));
  EXPECT_EQ(result.records[0].name, u"Курс");
  EXPECT_EQ(result.records[0].date.month, 1);
  EXPECT_FALSE(result.records[0].owner.has_value());

  request.backward = true;
  EXPECT_EQ(numbers(read(request)), (std::vector<std::u16string>{u"1.5", u"1.2", u"1.1"}));

  request.backward = false;
  request.offset = 1;
  request.limit = 1;
  result = read(request);
  EXPECT_EQ(result.first, 1u);
  EXPECT_EQ(numbers(result), (std::vector<std::u16string>{u"1.2"}));

  // A token found overrides the offset; an offset past the end gives no record.
  const std::u16string third = read(HistoryRequest{u"Курс"}).records[2].token;
  request.offset = 0;
  request.limit = 0;
  request.start_token = third;
  result = read(request);
  EXPECT_EQ(result.first, 2u);
  EXPECT_EQ(numbers(result), (std::vector<std::u16string>{u"1.5"}));
  request.start_token.clear();
  request.offset = 5;
  result = read(request);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.total, 3u);
  EXPECT_EQ(result.first, 3u);
  EXPECT_TRUE(result.records.empty());

  // In force on a date: only the setting that applies then.
  HistoryRequest on_date{u"Курс"};
  on_date.on_date = value::V7Date{2024, 2, 15};
  EXPECT_EQ(numbers(read(on_date)), (std::vector<std::u16string>{u"1.2"}));
}

TEST_F(PeriodicHistoryTest, AttributeSettingsJoinTheirPartsAndNameTheirElement) {
  HistoryRequest request;
  request.owner = element(u"dbf-id:202020202037202020");
  HistoryReadResult result = read(request);
  ASSERT_TRUE(result.ok) << result.code;
  ASSERT_EQ(result.records.size(), 2u);
  EXPECT_EQ(result.records[0].name, u"Цена");
  EXPECT_EQ(result.records[0].value.number, u"10");
  ASSERT_TRUE(result.records[0].owner.has_value());
  EXPECT_EQ(result.records[0].owner->storage, u"dbf-id:202020202037202020");
  EXPECT_EQ(result.records[1].name, u"Примечание");
  // String parts join as stored (padded to VALUE's width), then cut to the declared length.
  EXPECT_EQ(result.records[1].value.text, u"hello" + std::u16string(18, u' ') + u" world ");

  // The empty reference of the catalog lists the settings of every element.
  request.owner = element(u"");
  request.owner->empty = true;
  request.owner->identity_mode = value::identity_mode::none;
  request.name = u"Цена";
  EXPECT_EQ(numbers(read(request)), (std::vector<std::u16string>{u"10", u"20"}));
}

TEST_F(PeriodicHistoryTest, MalformedRequestsAreRefused) {
  struct Case {
    const char* what;
    HistoryRequest request;
    const char* code;
  };
  HistoryRequest nothing;
  HistoryRequest plain{u"Название"};
  HistoryRequest bad_owner;
  bad_owner.owner = element(u"dbf-id:2");
  bad_owner.owner->object_kind = u"document";
  HistoryRequest bad_identity;
  bad_identity.owner = element(u"dbf-id:2");
  HistoryRequest bad_date{u"Курс"};
  bad_date.exact_date = value::V7Date{2024, 2, 30};
  const Case cases[] = {
      {"no target", nothing, "periodic-history-target-required"},
      {"a constant that is not periodic", plain, "periodic-history-metadata-unavailable"},
      {"an owner that is no catalog", bad_owner, "periodic-history-object-invalid"},
      {"an owner whose identity does not decode", bad_identity,
       "periodic-history-identity-invalid"},
      {"an invalid date", bad_date, "periodic-history-date-invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HistoryReadResult result = read(c.request);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, c.code);
    EXPECT_TRUE(result.records.empty());
  }
}

}  // namespace periodic_history_cases
}  // namespace
}  // namespace pelmora77::constant
