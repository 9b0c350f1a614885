#include "data/dbf/reads/lists/account_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/value/runtime/context_reference.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/lists/list_schemas.h"
#include "data/dbf/session/data_session.h"
#include "metadata/model/application_model.h"
#include "metadata/rights/session_access.h"
#include "tests/data/accounts/account_fixture.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::AccountFixtureRow;
using test::wide;

application::AccountDefinition declared(std::u16string id, bool off_balance = false) {
  application::AccountDefinition account;
  account.id = std::move(id);
  account.off_balance = off_balance;
  return account;
}

// A chart "Основной" whose accounts are declared with the ids 12 to 17 (MDID C to H), stored as
// plan A with a hierarchy of three levels; one account of another plan B sits between them.
class AccountListPage : public ::testing::Test {
 protected:
  AccountListPage() {
    AccountFixtureRow materials{"A", "1", "10", "Materials", "C", "1", "1"};
    materials.active = "1";
    AccountFixtureRow raw{"A", "2", "10.1", "Raw", "D", "2"};
    raw.extra = {"kind x"};
    AccountFixtureRow fuel{"A", "3", "10.2", "Fuel", "E", "2", "1"};
    AccountFixtureRow petrol{"A", "4", "10.2.1", "Petrol", "F", "3"};
    AccountFixtureRow foreign{"B", "9", "10.3", "Other plan", "G", "2"};
    AccountFixtureRow suppliers{"A", "5", "60", "Suppliers", "H", "1"};
    suppliers.currency = "1";
    suppliers.active = "2";
    suppliers.sc0 = "K";
    AccountFixtureRow other{"A", "6", "601", "Other", "", "1"};
    other.active = "4";
    test::write_account_table(
        dir_.path(), {materials, raw, fuel, petrol, foreign, suppliers, other}, "", {"SP401"});
    auto model = std::make_shared<application::ApplicationModel>();
    application::ChartOfAccountsDefinition chart;
    chart.id = u"Основной";
    for (const char16_t* id : {u"12", u"13", u"14", u"15"}) chart.accounts.push_back(declared(id));
    application::AccountDefinition sixty = declared(u"17", true);
    application::AccountSubcontoSlot slot;
    slot.subconto_kind_id = u"20";
    sixty.subconto_slots.push_back(slot);
    chart.accounts.push_back(sixty);
    model->accounting.charts.push_back(chart);
    application::SubcontoKindDefinition partners;
    partners.id = u"20";
    partners.name = u"Контрагенты";
    partners.synonym = u"Партнеры";
    model->accounting.subconto_kinds.push_back(partners);
    application::MetadataParameter attribute;
    attribute.id = u"401";
    attribute.name = u"Вид";
    model->accounting.account_attributes.push_back(attribute);
    ProviderSetup setup;
    setup.base_directory = wide(dir_.path());
    setup.model = model;
    provider_ = std::make_unique<DbfApplicationDataProvider>(std::move(setup));
  }
  static JournalPageRequest request() {
    JournalPageRequest page;
    page.metadata_identity = u"Основной";
    return page;
  }
  static std::vector<std::u16string> codes(const DataPage& page) {
    std::vector<std::u16string> list;
    for (const DataRow& row : page.rows) list.push_back(row.cells.at(0).display);
    return list;
  }
  static value::Reference account(std::u16string storage, std::u16string metadata = u"Основной") {
    return make_context_reference(value::kind::account_reference, u"account", std::move(metadata),
                                  std::move(storage), u"", u"")
        .value();
  }
  void publish(std::function<security::Verdict(const security::Resource&)> evaluate) {
    auto policy = std::make_shared<security::SessionPolicy>();
    policy->evaluate = std::move(evaluate);
    security::publish_session_policy(wide(dir_.path()), policy);
  }
  test::TempDir dir_;
  std::unique_ptr<DbfApplicationDataProvider> provider_;
};

TEST_F(AccountListPage, ListsTheChartsHierarchyInStorageOrder) {
  const DataPage page = provider_->read_account_list_page(request());
  ASSERT_EQ(page.code, u"ok") << std::string(page.message.begin(), page.message.end());
  EXPECT_EQ(codes(page),
            (std::vector<std::u16string>{u"10", u"10.1", u"10.2", u"10.2.1", u"60", u"601"}));
  std::vector<std::u16string> parents;
  for (const DataRow& row : page.rows) parents.push_back(row.parent_identity);
  EXPECT_EQ(parents, (std::vector<std::u16string>{u"", u"A 1", u"A 1", u"A 3", u"", u""}));
  EXPECT_EQ(page.total, 6u);
  EXPECT_FALSE(page.has_more);
  // The page's head, then the statistics of its presentation step.
  const std::u16string head =
      u"account-list-target-v1;chart=Основной;dd=confirmed;storage=1SACCS;plan=A;rows=6;";
  EXPECT_EQ(page.plan.substr(0, head.size()), head);
  // Its rows count the presented cells: six accounts of ten columns.
  EXPECT_EQ(page.plan.find(u"presentation;rows=60;", head.size()), head.size());
  const DataRow& fuel = page.rows[2];
  EXPECT_EQ(fuel.identity, u"A 3");
  EXPECT_EQ(fuel.key.kind, u"account");
  EXPECT_EQ(fuel.key.metadata_identity, u"Основной");
  EXPECT_TRUE(fuel.is_folder);
  ASSERT_EQ(page.rows[4].cells.size(), 10u);
  // Код, Наименование, Валютный, Количественный, Забалансовый, Активность, Субконто1..3, Вид
  const std::vector<std::u16string> sixty = {u"60", u"Suppliers", u"Да", u"Нет", u"Да",
                                             u"П",  u"Партнеры",  u"",   u"",    u""};
  for (size_t i = 0; i < sixty.size(); ++i) EXPECT_EQ(page.rows[4].cells[i].display, sixty[i]) << i;
  EXPECT_EQ(page.rows[0].cells[5].display, u"А");
  EXPECT_EQ(page.rows[1].cells[5].display, u"АП");
  EXPECT_EQ(page.rows[5].cells[5].display, u"4");
  EXPECT_EQ(page.rows[1].cells[9].display, u"kind x");
  EXPECT_EQ(page.rows[1].cells[9].raw, "kind x    ");
  // Presented cells carry typed values that show what the page computed.
  EXPECT_EQ(page.rows[4].cells[0].value.text, u"60");
  EXPECT_EQ(page.rows[4].cells[0].value.presentation.primary, u"60");
  EXPECT_EQ(page.rows[4].cells[1].value.presentation.primary, u"Suppliers");
}

TEST_F(AccountListPage, PagesByCursorPositionAndSelectedRow) {
  JournalPageRequest first = request();
  first.set_page_size(4);
  const DataPage one = provider_->read_account_list_page(first);
  EXPECT_TRUE(one.has_more);
  EXPECT_EQ(one.next_cursor, u"cursor-v2:account-list-v1:Основной:4");
  JournalPageRequest second = first;
  second.cursor = one.next_cursor;
  const DataPage two = provider_->read_account_list_page(second);
  EXPECT_EQ(codes(two), (std::vector<std::u16string>{u"60", u"601"}));
  EXPECT_EQ(two.position, 4u);
  EXPECT_TRUE(two.next_cursor.empty());

  JournalPageRequest at_end = request();
  at_end.start_position = 6;
  EXPECT_EQ(provider_->read_account_list_page(at_end).code, u"ok");
  EXPECT_TRUE(provider_->read_account_list_page(at_end).rows.empty());
  at_end.start_position = 7;
  EXPECT_EQ(provider_->read_account_list_page(at_end).code, u"cursor-invalid");

  JournalPageRequest anchored = first;
  anchored.anchor_identity = u"A 5";
  anchored.set_switch(JournalPageRequest::kAnchor, true);
  const DataPage selected = provider_->read_account_list_page(anchored);
  EXPECT_EQ(selected.position, 4u);
  EXPECT_NE(selected.plan.find(u";anchor=selected-row"), std::u16string::npos);

  JournalPageRequest foreign = request();
  foreign.cursor = u"cursor-v2:other:1";
  const DataPage refused = provider_->read_account_list_page(foreign);
  EXPECT_EQ(refused.code, u"provider-error");
  EXPECT_EQ(refused.message, u"cursor does not belong to this logical query plan");
}

TEST_F(AccountListPage, CodeFilterSearchAndRequestedFields) {
  struct Case {
    std::u16string filter;
    std::u16string search;
    std::vector<std::u16string> codes;
  };
  const Case cases[] = {
      {u"60.1", u"", {u"601"}},  // same digit key, 60.01 would not be
      {u"10.2.1", u"", {u"10.2.1"}},
      {u"", u"FUEL", {u"10.2"}},
      {u"", u"10", {u"10", u"10.1", u"10.2", u"10.2.1"}},
      {u"", u"plan", {}},  // the other plan's account never shows
  };
  for (const Case& c : cases) {
    JournalPageRequest filtered = request();
    filtered.search_text = c.search;
    if (!c.filter.empty()) {
      FilterCondition condition;
      condition.field = field::LogicalFieldRef::standard_field(1);
      condition.has_field = true;
      condition.value.plain = c.filter;
      filtered.and_conditions.push_back(condition);
    }
    EXPECT_EQ(codes(provider_->read_account_list_page(filtered)), c.codes)
        << std::string(c.search.begin(), c.search.end());
  }
  JournalPageRequest fields = request();
  fields.fields = {field::LogicalFieldRef::named_field(u"Нет такого"),
                   field::LogicalFieldRef::standard_field(2)};
  const DataPage named = provider_->read_account_list_page(fields);
  ASSERT_EQ(named.rows.at(0).cells.size(), 2u);
  EXPECT_EQ(named.rows[0].cells[0].display, u"");
  EXPECT_EQ(named.rows[0].cells[1].display, u"Materials");
  fields.fields = {field::LogicalFieldRef::standard_field(7)};
  EXPECT_EQ(provider_->read_account_list_page(fields).code, u"logical-field-unresolved");
}

TEST_F(AccountListPage, ParentGroupsNarrowToTheirDirectChildren) {
  struct Case {
    value::Reference parent;
    std::u16string code;
    std::vector<std::u16string> codes;
  };
  const Case cases[] = {
      {account(u"A 1"), u"ok", {u"10.1", u"10.2"}},
      {account(u"A 3"), u"ok", {u"10.2.1"}},
      {account(u"A 2"), u"account-parent-group-required", {}},
      {account(u"A 77"), u"account-parent-not-found", {}},
      {account(u"A 1", u"Другой"), u"account-parent-reference-required", {}},
      {account(u""), u"ok", {u"10", u"10.1", u"10.2", u"10.2.1", u"60", u"601"}},
  };
  for (const Case& c : cases) {
    JournalPageRequest children = request();
    children.parent = c.parent;
    const DataPage page = provider_->read_account_list_page(children);
    EXPECT_EQ(page.code, c.code) << std::string(c.parent.storage.begin(), c.parent.storage.end());
    EXPECT_EQ(codes(page), c.codes);
  }
}

TEST_F(AccountListPage, TheSessionPolicyDecidesTheListAndEachAccount) {
  publish([](const security::Resource& resource) -> security::Verdict {
    if (resource.kind == u"account" && resource.name == u"Основной") return {1, "denied"};
    return {0, "allowed"};
  });
  const DataPage denied = provider_->read_account_list_page(request());
  EXPECT_EQ(denied.code, u"access_denied");
  EXPECT_EQ(denied.message, security::access_denied_text(1));
  EXPECT_TRUE(denied.rows.empty());

  publish([](const security::Resource& resource) -> security::Verdict {
    if (resource.kind == u"account" && resource.code == u"60") return {1, "denied"};
    return {0, "allowed"};
  });
  const DataPage without_sixty = provider_->read_account_list_page(request());
  EXPECT_EQ(without_sixty.code, u"ok");
  EXPECT_EQ(codes(without_sixty),
            (std::vector<std::u16string>{u"10", u"10.1", u"10.2", u"10.2.1", u"601"}));
  EXPECT_EQ(without_sixty.total, 5u);

  publish([](const security::Resource& resource) -> security::Verdict {
    if (resource.kind == u"account" && resource.code == u"10.2") return {2, "policy_not_ready"};
    return {0, "allowed"};
  });
  security::DenialScope scope;
  const DataPage unresolved = provider_->read_account_list_page(request());
  EXPECT_EQ(unresolved.code, u"access_policy_unresolved");
  EXPECT_EQ(unresolved.message, security::access_denied_text(2));
  EXPECT_TRUE(scope.set());
  EXPECT_EQ(scope.code(), 2);
  security::revoke_session_policy(wide(dir_.path()));
}

TEST(AccountListPageStorage, BrokenChartsFailTheirPage) {
  auto model = std::make_shared<application::ApplicationModel>();
  application::ChartOfAccountsDefinition chart;
  chart.id = u"Основной";
  chart.accounts.push_back(declared(u"12"));
  model->accounting.charts.push_back(chart);
  struct Case {
    std::vector<AccountFixtureRow> rows;
    std::u16string code;
    std::u16string message;
  };
  const Case cases[] = {
      {{{"A", "1", "10", "", "Z"}},
       u"account-plan-storage-unavailable",
       u"для плана счетов не найдены строки 1SACCS"},
      {{{"A", "1", "10", "", "C", "0"}},
       u"provider-error",
       u"1SACCS account hierarchy level is invalid"},
      {{{"A", "1", "10", "", "C", "1"}, {"A", "2", "10.1.1", "", "", "3"}},
       u"provider-error",
       u"1SACCS account hierarchy is invalid"},
      {{{"A", "1", "10", "", "C", "2"}, {"A", "2", "11", "", "", "3x"}},
       u"provider-error",
       u"1SACCS account hierarchy is invalid"},
      {{{"A", "1", "10", "", "C", "2"}, {"A", "2", "10.1", "", "", "2"}}, u"ok", u""},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    test::write_account_table(dir.path(), c.rows);
    ProviderSetup setup;
    setup.base_directory = wide(dir.path());
    setup.model = model;
    DbfApplicationDataProvider provider(std::move(setup));
    JournalPageRequest page_request;
    page_request.metadata_identity = u"Основной";
    const DataPage page = provider.read_account_list_page(page_request);
    EXPECT_EQ(page.code, c.code);
    EXPECT_EQ(page.message, c.message);
  }
}

TEST(AccountListHelpers, ColumnsCodesAndCaptions) {
  application::ApplicationModel model;
  application::MetadataParameter kind;
  kind.id = u"7";
  kind.name = u"Вид";
  kind.synonym = u"Вид счета";
  model.accounting.account_attributes.push_back(kind);
  const ListSchema schema = build_account_list_schema(&model);
  ASSERT_EQ(schema.columns.size(), 10u);

  std::vector<AccountListColumn> columns;
  ASSERT_TRUE(select_account_list_columns(columns, {}, schema, nullptr));
  ASSERT_EQ(columns.size(), 10u);
  EXPECT_TRUE(columns[9].present);
  EXPECT_EQ(columns[9].column, 9u);
  std::u16string diagnostics;
  ASSERT_TRUE(select_account_list_columns(columns,
                                          {field::LogicalFieldRef::named_field(u"Нет такого"),
                                           field::LogicalFieldRef::standard_field(2)},
                                          schema, &diagnostics));
  EXPECT_FALSE(columns[0].present);
  EXPECT_EQ(columns[1].column, 1u);
  EXPECT_FALSE(select_account_list_columns(columns, {field::LogicalFieldRef::standard_field(40)},
                                           schema, &diagnostics));
  EXPECT_EQ(diagnostics, u"логическое поле списка счетов не поддержано");

  EXPECT_EQ(find_account_list_column(schema, u"Активность"), std::optional<size_t>(5));
  EXPECT_EQ(find_account_list_column(schema, u"Вид счета"), std::optional<size_t>(9));
  EXPECT_EQ(find_account_list_column(schema, u"Нет"), std::nullopt);
  EXPECT_EQ(account_list_column_caption(model, schema, 9), u"Вид счета");
  EXPECT_EQ(account_list_column_caption(model, schema, 0), u"");
  EXPECT_EQ(account_list_column_caption(model, schema, 10), u"");

  struct Case {
    std::u16string filter;
    std::u16string candidate;
    bool matches;
    bool digits;
  };
  const Case cases[] = {
      {u"01", u"01.1", true, true},   // a sub-account
      {u"01.1", u"01", false, true},  // not the other way round
      {u"60.1", u"6012", true, true},
      {u"ab", u"AB.1", true, false},  // the token test ignores letter case
      {u"ab", u"60", false, false},
  };
  for (const Case& c : cases) {
    const auto [matches, digits] = account_code_matches(c.filter, c.candidate);
    EXPECT_EQ(matches, c.matches) << std::string(c.filter.begin(), c.filter.end());
    EXPECT_EQ(digits, c.digits);
  }
}

// The demo base's chart: its accounts in storage order with their groups and subconto kinds,
// through a data session opened as the shell opens it.
TEST(AccountListPageDemoBase, ListsTheDemoChartWithItsHierarchy) {
  test::TempDir dir;
  const demo::DemoDescription description = test::demo_description();
  demo::write_demo_base(description, wide(dir.path()));
  auto model = std::make_shared<application::ApplicationModel>(demo::demo_model(description));
  const auto session = open_data_session(wide(dir.path()), model, 1);
  const auto provider = session->create_provider(wide(dir / "settings"));
  JournalPageRequest request;
  request.metadata_identity = u"Основной";
  const DataPage page = provider->read_account_list_page(request);
  ASSERT_EQ(page.code, u"ok") << std::string(page.message.begin(), page.message.end());
  std::vector<std::u16string> codes;
  std::vector<std::u16string> parents;
  for (const DataRow& row : page.rows) {
    codes.push_back(row.cells.at(0).display);
    parents.push_back(row.parent_identity);
  }
  EXPECT_EQ(codes, (std::vector<std::u16string>{u"01", u"10", u"10.1", u"10.2", u"41", u"50", u"51",
                                                u"60", u"62", u"90", u"90.1", u"90.2", u"001"}));
  // 10.1 and 10.2 sit under 10, 90.1 and 90.2 under 90.
  EXPECT_EQ(parents[2], page.rows[1].identity);
  EXPECT_EQ(parents[3], page.rows[1].identity);
  EXPECT_EQ(parents[10], page.rows[9].identity);
  EXPECT_EQ(parents[0], u"");
  EXPECT_TRUE(page.rows[1].is_folder);
  // Код, Наименование, Валютный, Количественный, Забалансовый, Активность, Субконто1..3
  const DataRow& goods = page.rows[4];
  EXPECT_EQ(goods.cells[1].display, u"Товары");
  EXPECT_EQ(goods.cells[3].display, u"Да");
  EXPECT_EQ(goods.cells[5].display, u"А");
  EXPECT_EQ(goods.cells[6].display, u"Номенклатура");
  EXPECT_EQ(goods.cells[7].display, u"Склады");
  EXPECT_EQ(page.rows[12].cells[4].display, u"Да");  // off-balance
  EXPECT_EQ(page.rows[7].cells[5].display, u"АП");

  // The children of one group.
  request.parent = make_context_reference(value::kind::account_reference, u"account", u"Основной",
                                          page.rows[9].identity, u"", u"");
  const DataPage sales = provider->read_account_list_page(request);
  ASSERT_EQ(sales.code, u"ok");
  ASSERT_EQ(sales.rows.size(), 2u);
  EXPECT_EQ(sales.rows[0].cells[0].display, u"90.1");
}

}  // namespace
}  // namespace pelmora77::data
