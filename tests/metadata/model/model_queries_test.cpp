// Model queries over a hand-built model, and the universe over a moved or freshly loaded
// model.
#include <gtest/gtest.h>

#include <memory>

#include "metadata/md/metadata_text.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_type_compare.h"
#include "metadata/model/metadata_universe.h"
#include "metadata/process_state.h"

namespace pelmora77::application {
namespace {

MetadataObject object(const char16_t* kind, const char16_t* id, const char16_t* name,
                      const char16_t* presentation = u"") {
  MetadataObject o;
  o.kind = kind;
  o.id = id;
  o.name = name;
  o.presentation = presentation;
  return o;
}

ChartOfAccountsDefinition chart(const char16_t* id, const char16_t* code,
                                std::vector<std::pair<const char16_t*, const char16_t*>> accounts) {
  ChartOfAccountsDefinition c;
  c.id = id;
  c.chart_code = code;
  for (const auto& [account_id, account_code] : accounts) {
    AccountDefinition a;
    a.id = account_id;
    a.account_code = account_code;
    c.accounts.push_back(a);
  }
  return c;
}

ApplicationModel sample_model() {
  ApplicationModel model;
  model.objects = {object(u"catalog", u"Товары", u"Склады"),
                   object(u"catalog", u"12", u"Товары"),
                   object(u"catalog", u"13", u"Услуги", u"Общее"),
                   object(u"catalog", u"14", u"Работы", u"Общее"),
                   object(u"document", u"30", u"Заказ"),
                   object(u"document", u"31", u"Заказ")};
  model.accounting.charts = {chart(u"100", u"Основной", {{u"1001", u"41.1"}, {u"1002", u"60"}}),
                             chart(u"200", u"Налоговый", {{u"2001", u"41.1"}, {u"1001", u"99"}})};
  EnumerationDefinition e;
  e.id = u"50";
  e.name = u"Виды";
  for (int i = 0; i < 12; ++i) {
    EnumerationValue v;
    v.name = i == 11 ? u"zz" : std::u16string(1, u'a' + i);
    v.presentation = u"P" + v.name;
    e.values.push_back(v);
  }
  e.values[3].name = u"10";
  model.enumerations = {e};
  model.indexable = true;
  return model;
}

TEST(ModelQueries, Objects) {
  const ApplicationModel model = sample_model();
  EXPECT_EQ(model.find_object(u"Справочник", u"Товары"), &model.objects[0]);
  EXPECT_EQ(model.find_object(u"Справочник", u"товары"), nullptr);
  EXPECT_EQ(model.find_object_folded(u"catalog", u" то вары "), &model.objects[1]);
  EXPECT_EQ(model.find_object_folded(u"catalog", u"общее"), nullptr);  // ambiguous presentation
  EXPECT_EQ(model.find_object_folded(u"catalog", u"  "), nullptr);
  EXPECT_EQ(model.find_object_by_name(u"document", u"Заказ"), &model.objects[4]);
  EXPECT_EQ(model.find_object_by_name(u"Документ", u"Заказ"), nullptr);
  EXPECT_EQ(model.object_count(), 6u);
}

TEST(ModelQueries, EnumerationTokens) {
  const ApplicationModel model = sample_model();
  EXPECT_EQ(model.enumeration_value_text(u"Виды", u"a"),
            u"Pd");  // base 36 "a" = 10: the value named 10
  EXPECT_EQ(model.enumeration_value_text(u"Виды", u"B"),
            u"Pzz");  // 11: no value named so, the value at index 11
  EXPECT_EQ(model.enumeration_value_text(u"Виды", u"C"), u"C");  // 12: past the values
  EXPECT_EQ(model.enumeration_value_text(u"Виды", u"1-"), u"1-");
  EXPECT_EQ(model.enumeration_value_text(u"Нет", u"1"), u"1");
  EXPECT_EQ(model.enumeration_value_text(u"Виды", u"ZZZZZZZZZZZZZZ"), u"ZZZZZZZZZZZZZZ");
}

TEST(ModelQueries, ChartsOfAccounts) {
  ApplicationModel model = sample_model();
  EXPECT_EQ(model.find_chart_of_accounts(u""), nullptr);  // two charts, no main chart parameter
  EXPECT_EQ(model.find_chart_of_accounts(u"Бухгалтерия.ПланСчетов.Основной"),
            &model.accounting.charts[0]);
  EXPECT_EQ(model.find_chart_of_accounts(u"счет.налоговый"), &model.accounting.charts[1]);
  EXPECT_EQ(model.find_chart_of_accounts(u"Счет.Счет.Основной"), nullptr);
  EXPECT_EQ(model.find_chart_of_accounts(u"200"), &model.accounting.charts[1]);
  AccountingParameter main;
  main.name = u"Основной план счетов";
  main.value = u"НАЛОГОВЫЙ";
  model.accounting.parameters.push_back(main);
  EXPECT_EQ(model.find_chart_of_accounts(u" Account "), &model.accounting.charts[1]);
  EXPECT_EQ(model.find_chart_of_accounts(u"T"), &model.accounting.charts[1]);
  EXPECT_EQ(model.chart_name_for_account(u"1001"), u"100");  // the first chart holding it
  EXPECT_EQ(model.chart_name_for_account(u"нечто"), u"");
  model.accounting.parameters[0].value = u"Нет такого";
  model.accounting.charts.pop_back();
  EXPECT_EQ(model.find_chart_of_accounts(u""), nullptr);  // a named main chart never falls back
}

const ApplicationModel* g_open_model = nullptr;

TEST(ModelQueries, AccountAwareTypeComparison) {
  const ApplicationModel model = sample_model();
  g_open_model = &model;
  set_open_model_provider([] { return g_open_model; });
  EXPECT_TRUE(same_metadata_type({u"account", u"1001", u"a"}, {u"account", u"1002", u"b"}));
  EXPECT_FALSE(same_metadata_type({u"account", u"1001", u""}, {u"account", u"2001", u""}));
  EXPECT_FALSE(same_metadata_type({u"account", u"X", u""}, {u"catalog", u"X", u""}));
  EXPECT_EQ(resolve_account_chart_name({u"account", u"1002", u""}), u"100");
  EXPECT_EQ(resolve_account_chart_name({u"catalog", u"1002", u""}), u"1002");
  reset_metadata_process_state();
  EXPECT_FALSE(same_metadata_type({u"account", u"1001", u""}, {u"account", u"1002", u""}));
}

TEST(ModelRecords, DefaultsCopiesAndJournals) {
  const MetadataObject defaults;
  EXPECT_EQ(defaults.code_length, -1);
  EXPECT_EQ(defaults.edit_mode, 2);
  EXPECT_TRUE(defaults.code_is_text && defaults.catalog_auto_numbering && defaults.auto_numbering &&
              defaults.unique_codes && defaults.groups_on_top);
  EXPECT_FALSE(defaults.code_series || defaults.one_form_for_item_and_group);
  EXPECT_TRUE(FormDesignationSet{}.supported);
  EXPECT_TRUE(TaskDescription{}.round_half_up);
  EXPECT_EQ(field::LogicalFieldRef{}.kind, 2);

  const ApplicationModel first = sample_model();
  ApplicationModel copy = first;
  copy.objects[0].name = u"Изменено";
  EXPECT_EQ(first.objects[0].name, u"Склады");

  JournalColumnDefinition column;
  column.sources = {{u"30", u"1", u"a", {}, {}}, {u"", u"2", u"b", {}, {}}};
  EXPECT_EQ(column.find_source(u"30"), &column.sources[0]);
  EXPECT_EQ(column.find_source(u"99"), &column.sources[1]);

  ApplicationModel model;
  const MetadataNode node{true, {}, {}, 7};
  model.store_accounting_parameter(
      {u"A", AccountingParameterKind::number, {}, 1, false, {}, {}, {}}, u"s", node);
  model.store_accounting_parameter(
      {u"B", AccountingParameterKind::number, {}, 2, false, {}, {}, {}}, u"s", node);
  model.store_accounting_parameter(
      {u"A", AccountingParameterKind::number, {}, 3, false, {}, {}, {}}, u"t", node);
  ASSERT_EQ(model.accounting.parameters.size(), 2u);
  EXPECT_EQ(model.accounting.parameters[0].int_value, 3);
  EXPECT_EQ(model.accounting.parameters[0].location, (SrcLocation{u"t", 7}));
}

TEST(MetadataUniverse, ExactKeysFirstWinsAndAccounts) {
  ApplicationModel model = sample_model();
  model.accounting_present = true;
  const metadata::MetadataUniverse universe(&model);
  EXPECT_EQ(universe.find_catalog(u"12"), &model.objects[1]);
  EXPECT_EQ(universe.find_catalog(u"Товары"), &model.objects[0]);  // an id indexed first wins
  EXPECT_EQ(universe.find_catalog(u"товары"), nullptr);
  EXPECT_EQ(universe.find_document(u"Заказ"), &model.objects[4]);
  EXPECT_EQ(universe.documents().size(), 2u);
  EXPECT_EQ(universe.find_object(u"Справочник", u"12"), nullptr);
  EXPECT_EQ(universe.find_account(u"Налоговый", u"41.1"), &model.accounting.charts[1].accounts[0]);
  EXPECT_EQ(universe.find_account(u"Основной", u"41.1"), &model.accounting.charts[0].accounts[0]);
  EXPECT_EQ(universe.find_account(u"Налоговый", u"1001"), &model.accounting.charts[0].accounts[0]);
  const std::u16string name = u"Бухгалтерия.ПланСчетов.Налоговый";
  EXPECT_EQ(universe.resolve_chart_of_accounts(name.data(), name.size()),
            &model.accounting.charts[1]);
  EXPECT_EQ(universe.find_chart_of_accounts(name.data(), name.size()), nullptr);
  EXPECT_EQ(universe.definition_count(5), (std::pair<int32_t, size_t>{0, 0}));
  EXPECT_EQ(universe.definition_count(8).first, 1);
  EXPECT_EQ(universe.definition_count(42).first, 1);
}

TEST(MetadataUniverse, RebindToMovedOrFreshModelNeverKeepsOldPointers) {
  auto first = std::make_unique<ApplicationModel>(sample_model());
  metadata::MetadataUniverse universe(first.get());
  const MetadataObject* before = universe.find_catalog(u"12");
  ApplicationModel moved = std::move(*first);
  universe.rebind_model(&moved);
  EXPECT_EQ(universe.find_catalog(u"12"), before);  // the moved vectors keep their storage
  EXPECT_EQ(universe.find_catalog(u"12"), &moved.objects[1]);

  auto fresh = std::make_unique<ApplicationModel>(sample_model());
  fresh->objects[1].name = u"Новое";
  first.reset();
  moved = ApplicationModel{};  // the indexed storage is gone
  universe.rebind_model(fresh.get());
  EXPECT_EQ(universe.find_catalog(u"Новое"), &fresh->objects[1]);
  EXPECT_EQ(universe.model(), fresh.get());
  EXPECT_EQ(universe.objects().size(), fresh->objects.size());
}

}  // namespace
}  // namespace pelmora77::application
