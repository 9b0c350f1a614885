// The user's rights map over the demo model: kinds that are opened get an entry, others none; the
// first object of a kind and name wins; a base without a source tree grants reading only.
#include "app/shell/object_rights_map.h"

#include <gtest/gtest.h>

#include "tests/app/startup/demo_session_fixture.h"

namespace pelmora77 {
namespace {

using test::DemoSession;

std::array<uint8_t, 8> flags(uint8_t read, uint8_t create, uint8_t write) {
  return {read, create, write, 0, 0, 0, 0, 0};
}

TEST(ObjectRightsMap, TheStorekeeperOfTheDemoBase) {
  DemoSession session;
  State& state = session.state;
  for (const application::RightsDefinition& rights : state.model->rights) {
    if (rights.name == u"Кладовщик") state.current_rights = rights;
  }
  ASSERT_TRUE(state.current_rights.has_value());
  const ObjectRightsMap map = build_object_rights_map(state);
  ASSERT_TRUE(map.contains(u"catalog\nТовары"));
  ASSERT_TRUE(map.contains(u"document\nПриход"));
  ASSERT_TRUE(map.contains(u"document\nРасход"));
  // The storekeeper reads the catalogs, enters receipts and has no sales.
  EXPECT_NE(map.at(u"catalog\nТовары")[0], 0);
  EXPECT_NE(map.at(u"document\nПриход")[1], 0);
  EXPECT_EQ(map.at(u"document\nРасход")[0], 0);
  // A second document named like the sales but looked up as the receipt does not replace it.
  auto model = std::make_shared<application::ApplicationModel>(*state.model);
  application::MetadataObject twin;
  for (const application::MetadataObject& object : model->objects) {
    if (object.kind == u"document" && object.name == u"Приход") twin = object;
  }
  ASSERT_FALSE(twin.id.empty());
  twin.name = u"Расход";
  model->objects.push_back(twin);
  state.model = model;
  EXPECT_EQ(build_object_rights_map(state).at(u"document\nРасход"), map.at(u"document\nРасход"));
  for (const auto& [key, value] : map) {
    const std::u16string kind = key.substr(0, key.find(u'\n'));
    EXPECT_TRUE(kind == u"catalog" || kind == u"document" || kind == u"journal" ||
                kind == u"report" || kind == u"processing" || kind == u"account" ||
                kind == u"accounting_operation_journal" || kind == u"accounting_posting_journal")
        << test::utf8_text(key);
  }
}

TEST(ObjectRightsMap, SourcesAndTheirRules) {
  DemoSession session(u"", u"", u"");  // no users: everything is granted
  State& state = session.state;
  auto model = std::make_shared<application::ApplicationModel>(*state.model);
  application::MetadataObject constant;
  constant.kind = u"constant";
  constant.name = constant.id = u"Константа";
  model->objects.push_back(constant);
  application::ChartOfAccountsDefinition chart;
  chart.id = u"Основной";
  model->accounting.charts.push_back(chart);
  state.model = model;
  const ObjectRightsMap map = build_object_rights_map(state);
  EXPECT_FALSE(map.contains(u"constant\nКонстанта"));
  EXPECT_TRUE(map.contains(u"account\nОсновной"));
  // Without users every right is granted.
  EXPECT_EQ(map.at(u"catalog\nТовары"), (std::array<uint8_t, 8>{1, 1, 1, 1, 1, 1, 1, 1}));

  // A session whose configuration is not a registered source tree reads only.
  state.src_registration_active = false;
  for (const auto& [key, value] : build_object_rights_map(state)) {
    EXPECT_EQ(value, flags(1, 0, 0)) << test::utf8_text(key);
  }
  state.model.reset();
  EXPECT_TRUE(build_object_rights_map(state).empty());
}

}  // namespace
}  // namespace pelmora77
