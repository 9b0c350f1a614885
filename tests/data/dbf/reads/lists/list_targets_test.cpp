#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/text/text.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/lists/data_plans.h"
#include "data/dbf/reads/lists/list_schemas.h"
#include "metadata/model/application_model.h"
#include "metadata/rights/session_access.h"
#include "storage/dbf/dbf_field.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::wide;

class ListTargets : public ::testing::Test {
 protected:
  ListTargets() {
    test::write_demo_base_into(dir_.path());
    session_ = open_data_session(wide(dir_.path()), nullptr, 1);
    provider_ = session_->create_provider(wide(dir_ / "settings"));
  }
  // A provider over the same base with a default list name.
  std::shared_ptr<DbfApplicationDataProvider> provider_with_default(std::u16string name) {
    ProviderSetup setup;
    setup.base_directory = session_->base_directory();
    setup.dictionary_map = session_->dictionary_map();
    setup.default_object_name = std::move(name);
    setup.model = session_->model();
    setup.bindings = session_->bindings();
    return std::make_shared<DbfApplicationDataProvider>(std::move(setup));
  }
  test::TempDir dir_;
  std::shared_ptr<DbfApplicationDataSession> session_;
  std::shared_ptr<DbfApplicationDataProvider> provider_;
};

TEST(ListKinds, WordsFoldCaseSpacesAndPunctuation) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Catalog", u"catalog"},
      {u" RE-fer_ences ", u"catalog"},
      {u"Справочники", u"catalog"},
      {u"Doc.S", u"document"},
      {u"Журнал Документов", u"journal"},
      {u"document_journals", u"journal"},
      {u"План счетов", u"account"},
      {u"chart of accounts", u"account"},
      {u"счёт", u""},      // "ё" is its own letter
      {u"catalogи", u""},  // Latin and Cyrillic mixed
      {u"", u""},
      {u"register", u""},
  };
  for (const auto& [text, kind] : cases) {
    EXPECT_EQ(normalize_list_kind(text), kind) << utf16_to_utf8(text);
  }
}

TEST_F(ListTargets, TargetsResolveTheirKindAndStorage) {
  struct Case {
    std::u16string kind, id, code, message, resolved_kind, token;
  };
  const Case cases[] = {
      {u"Справочник", u"20", u"ok", u"", u"catalog",
       u"list-target-v2;kind=catalog;id=20;dd=confirmed"},
      {u"", u"50", u"ok", u"", u"document", u"list-target-v2;kind=document;id=50;dd=confirmed"},
      {u"journal", u"", u"ok", u"", u"journal", u"list-target-v2;kind=journal;id=;dd=confirmed"},
      {u"регистр", u"20", u"provider-unavailable", u"вид списка не поддержан: регистр", u"", u""},
      {u"", u"99", u"provider-unavailable", u"объект не найден в подтвержденной DD-карте", u"",
       u""},
      {u"", u"", u"provider-unavailable", u"идентификатор объекта списка отсутствует", u"", u""},
      {u"document", u"20", u"provider-unavailable", u"физическое хранилище объекта не подтверждено",
       u"document", u""},
      {u"account", u"", u"provider-unavailable", u"план счетов не найден в метаданных", u"account",
       u""},
  };
  for (const Case& c : cases) {
    const ListTarget target = provider_->resolve_list_target(c.kind, c.id);
    SCOPED_TRACE(utf16_to_utf8(c.kind + u"/" + c.id));
    EXPECT_EQ(target.code, c.code);
    EXPECT_EQ(target.message, c.message);
    EXPECT_EQ(target.kind, c.resolved_kind);
    EXPECT_EQ(target.token, c.token);
  }
}

TEST_F(ListTargets, TheDefaultListFallsBackToTheJournal) {
  const ListTarget catalog = provider_with_default(u"20")->resolve_list_target(u"", u"");
  EXPECT_EQ(catalog.kind, u"catalog");
  EXPECT_EQ(catalog.id, u"20");
  const ListTarget journal = provider_with_default(u"Главный")->resolve_list_target(u"", u"");
  EXPECT_EQ(journal.code, u"ok");
  EXPECT_EQ(journal.kind, u"journal");
  EXPECT_EQ(journal.id, u"Главный");
  // A named object is never taken for the journal.
  EXPECT_EQ(provider_with_default(u"Главный")->resolve_list_target(u"", u"Главный").code,
            u"provider-unavailable");
}

TEST_F(ListTargets, SchemasNameTheDictionaryMapping) {
  const ListSchema storage = provider_->describe_list_storage_schema(u"catalog", u"20");
  EXPECT_EQ(storage.code, u"ok");
  EXPECT_TRUE(storage.columns.empty());
  EXPECT_EQ(storage.token,
            u"data-map-v2;kind=catalog;id=20;dd=confirmed;identity=available;fields=none");
  const ListSchema journal = provider_->describe_list_storage_schema(u"journal", u"");
  EXPECT_EQ(journal.token,
            u"data-map-v2;kind=journal;id=;dd=confirmed;identity=available;fields=none");
  const ListSchema columns = provider_->describe_list_schema(u"catalog", u"20");
  EXPECT_EQ(columns.code, u"ok");
  EXPECT_FALSE(columns.columns.empty());
  EXPECT_EQ(columns.token, storage.token);
  const ListSchema refused = provider_->describe_list_schema(u"document", u"20");
  EXPECT_EQ(refused.code, u"provider-unavailable");
  EXPECT_TRUE(refused.columns.empty() && refused.token.empty());
}

TEST(DataMapTokens, FieldsAreListedByTheirRoutes) {
  const std::vector<database::Field> layout = {{"IDDOC", 'C', 9, 0}};
  field::LogicalFieldRef inconsistent = field::LogicalFieldRef::standard_field(3);
  inconsistent.name = u"x";
  EXPECT_EQ(build_data_map_token(layout, u"catalog", u"20", false,
                                 {field::LogicalFieldRef::attribute_field(u"21"),
                                  field::LogicalFieldRef::standard_field(2), inconsistent,
                                  field::LogicalFieldRef::named_field(u"Цена")}),
            u"data-map-v2;kind=catalog;id=20;dd=explicit;identity=missing;fields=metadata:21,"
            u"system:2,,presentation:Цена");
}

TEST(AccountListSchema, FixedColumnsThenDeclaredAttributes) {
  EXPECT_EQ(build_account_list_schema(nullptr).columns.size(), 9u);
  application::ApplicationModel model;
  application::MetadataParameter kept;
  kept.id = u"401";
  kept.synonym = u"Вид";
  application::MetadataParameter nameless;
  nameless.id = u"402";
  application::MetadataParameter after;
  after.id = u"403";
  after.name = u"После";
  model.accounting.account_attributes = {kept, nameless, after};
  const ListSchema schema = build_account_list_schema(&model);
  EXPECT_EQ(schema.code, u"logical-field-unresolved");
  EXPECT_EQ(schema.message, u"объявленный реквизит счета не имеет логической идентичности");
  ASSERT_EQ(schema.columns.size(), 10u);
  EXPECT_EQ(schema.columns[2].field, field::LogicalFieldRef::named_field(u"Валютный"));
  EXPECT_EQ(schema.columns[9].field, field::LogicalFieldRef::attribute_field(u"401"));
  EXPECT_EQ(schema.columns[9].title, u"Вид");
  EXPECT_EQ(schema.token, u"account-list-schema-v2");
}

TEST(AccountListTargets, TheMainChartNeedsItsTable) {
  test::TempDir dir;
  auto model = std::make_shared<application::ApplicationModel>();
  application::ChartOfAccountsDefinition chart;
  chart.id = u"Основной";
  model->accounting.charts.push_back(chart);
  ProviderSetup setup;
  setup.base_directory = wide(dir.path());
  setup.model = model;
  DbfApplicationDataProvider provider(std::move(setup));
  EXPECT_EQ(provider.resolve_list_target(u"account", u"").message,
            u"1SACCS.DBF не найден для чтения плана счетов");
  std::ofstream(dir / "1SACCS.DBF") << "x";
  const ListTarget target = provider.resolve_list_target(u"Счета", u"");
  EXPECT_EQ(target.code, u"ok");
  EXPECT_EQ(target.id, u"Основной");
  EXPECT_EQ(target.token, u"account-list-target-v1;chart=Основной;dd=confirmed");
  const ListSchema schema = provider.describe_list_storage_schema(u"account", u"");
  EXPECT_EQ(schema.columns.size(), 9u);
  EXPECT_EQ(schema.token, target.token);
}

TEST(DataPlanKeys, KeysCoverWhatSelectsRowsAndNothingElse) {
  DataRequest bare;
  EXPECT_EQ(data_plan_text(bare), u"data-plan-v2|catalog|||||filter:<none>=|journal::members");
  DataRequest paged = bare;
  paged.cursor = u"cursor-v2:x:5";
  paged.limit = 200;
  EXPECT_EQ(build_data_plan_key(paged), build_data_plan_key(bare));

  FilterCondition a;
  a.field = field::LogicalFieldRef::standard_field(1);
  a.has_field = true;
  a.value.plain = u"1";
  FilterCondition b = a;
  b.value.plain = u"2";
  DataRequest ab = bare;
  ab.and_conditions = {a, b};
  DataRequest ba = bare;
  ba.and_conditions = {b, a};
  EXPECT_NE(build_data_plan_key(ab), build_data_plan_key(ba));

  DataRequest advanced = bare;
  advanced.kind = 7;
  AdvancedCondition inactive;
  inactive.field = field::LogicalFieldRef::attribute_field(u"21");
  inactive.operation = -3;
  inactive.value.has_typed = true;
  inactive.value.typed.kind = value::kind::value_table;
  advanced.advanced_conditions = {inactive};
  advanced.filter.value.has_typed = true;
  advanced.filter.value.typed.kind = value::kind::value_table;
  EXPECT_EQ(data_plan_text(advanced),
            u"data-plan-v2|unknown|||||filter:<none>=<typed-invalid>|advanced:metadata:21:-3:0:0:"
            u"<invalid>|journal::members");
  EXPECT_NE(build_data_plan_key(advanced), build_data_plan_key(bare));

  DataRequest listed = bare;
  listed.element_list = {value::Reference{}};
  EXPECT_EQ(data_plan_text(listed), data_plan_text(bare));  // not given: not keyed
  listed.element_list.clear();
  listed.element_list_given = true;
  EXPECT_EQ(data_plan_text(listed), data_plan_text(bare) + u"|element-list:");

  const std::u16string key = build_data_plan_key(bare);
  ASSERT_EQ(key.rfind(u"plan-v2-", 0), 0u);
  EXPECT_LE(key.size(), 8u + 16u);
  EXPECT_EQ(key.find_first_not_of(u"0123456789ABCDEF", 8), std::u16string::npos);
  EXPECT_NE(key[8], u'0');
}

TEST(DataPlanKeys, TheHashFeedsEachUnitAsFourBytes) {
  // One unit: four rounds over (low, high, 0, 0).
  uint64_t expected = 0x14650FB0739D0383ULL;
  for (uint8_t byte : {0x41, 0x04, 0x00, 0x00}) {
    expected = (expected ^ byte) * 0x100000001B3ULL;
  }
  EXPECT_EQ(text_identifier_hash(u"\u0441"), expected);
  EXPECT_EQ(text_identifier_hash(u""), 0x14650FB0739D0383ULL);
}

TEST_F(ListTargets, TheAccessGateAsksTheSessionPolicyFirst) {
  DataRequest request;
  request.object_id = u"20";
  request.order = {OrderItem{field::LogicalFieldRef::standard_field(1), true, false}};
  const DataPlan plan = provider_->check_access(request);
  EXPECT_EQ(plan.code, u"ok");
  EXPECT_TRUE(plan.resolved && plan.storage_confirmed);
  EXPECT_EQ(plan.key, build_data_plan_key(request));

  DataRequest missing = request;
  missing.object_id = u"99";
  EXPECT_EQ(provider_->check_access(missing).code, u"provider-unavailable");
  DataRequest unknown_field = request;
  unknown_field.fields = {field::LogicalFieldRef::attribute_field(u"999")};
  EXPECT_EQ(provider_->check_access(unknown_field).code, u"logical-field-unresolved");

  auto policy = std::make_shared<security::SessionPolicy>();
  policy->evaluate = [](const security::Resource& resource) {
    return resource.kind == u"catalog" && resource.name == u"20" ? security::Verdict{1, "denied"}
                                                                 : security::Verdict{};
  };
  security::publish_session_policy(provider_->base_directory(), policy);
  const DataPlan denied = provider_->check_access(request);
  EXPECT_EQ(denied.code, u"access_denied");
  EXPECT_EQ(denied.message,
            u"Вашему пользователю запрещен доступ к этим данным. Остатки, обороты и аналитика не "
            u"предоставлены.");
  EXPECT_TRUE(denied.key.empty());
  EXPECT_FALSE(denied.resolved);
  security::revoke_session_policy(provider_->base_directory());
  EXPECT_EQ(provider_->check_access(request).code, u"access_policy_unresolved");
}

}  // namespace
}  // namespace pelmora77::data
