// The accounting part of a configuration file projected into the model: charts, accounts and
// their parents, analytics, posting fields, subconto kinds, list forms, parameters, readiness,
// identities and the checks that stop a damaged source.
#include "metadata/materializer/objects/chart_of_accounts_projection.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "metadata/md/materializer_failure.h"

namespace pelmora77::configuration_materializer {
namespace {

using application::AccountingParameterKind;
using application::ApplicationModel;
using application::MetadataObject;

const std::u16string kProjectionLabel = u"1Zu7.MD";

MmsRow field_row(const char16_t* id, const char16_t* name, const char16_t* type,
                 const char16_t* aggregate) {
  return {id, name, u"", u"", type, u"10", u"0", aggregate, u"0", u"1", u"1"};
}

MmsRow account_row(const char16_t* id, const char16_t* code, const char16_t* activity) {
  return {id,
          u"Ид" + std::u16string(code),
          u"Счёт " + std::u16string(code),
          u"",
          code,
          u"1",
          u"0",
          u"0",
          u"0",
          activity};
}

MmsRow analytic_row(const char16_t* id, const char16_t* kind) {
  return {id, u"", u"", u"", u"", u"", u"", u"", u"", u"", kind, u"0", u"1", u"0", u"1"};
}

// One chart with 60, 60.1 (its own analytics) and 60.1.2; a second chart with 60.1 only would be
// another chart's account and must not serve as a parent.
AccountingSource projection_source() {
  AccountingSource source;
  AccountingPlanSource plan;
  plan.row = {u"100", u"Основной", u"", u"Основной план", u"##.#", u""};
  plan.accounts.push_back({account_row(u"101", u"60", u"3"), {analytic_row(u"1", u"300")}});
  plan.accounts.push_back({account_row(u"102", u"60.1", u"1"), {}});
  plan.accounts.push_back({account_row(u"103", u"60.1.2", u"0"), {}});
  source.plans.push_back(plan);
  source.posting_parameters.push_back(field_row(u"200", u"Сумма", u"N", u"0"));
  source.posting_fixed_fields.push_back(field_row(u"210", u"ПланСчетов", u"P", u""));
  source.posting_fixed_fields.push_back(field_row(u"211", u"Валюта", u"B", u"11"));
  source.posting_fixed_fields.push_back(field_row(u"212", u"Количество", u"N", u""));
  MmsRow kind = field_row(u"300", u"Контрагенты", u"B", u"11");
  kind.push_back(u"0");
  kind.push_back(u"0");
  source.subconto_kinds.push_back(kind);
  source.first_form_rows.push_back({u"400", u"ФормаСчетов", u"", u""});
  source.third_form_rows.push_back({u"401", u"ФормаПроводок", u"", u""});
  source.journal_rows.push_back({u"402", u"ФормаОпераций", u"", u""});
  return source;
}

std::vector<MetadataObject> projection_objects() {
  MetadataObject catalog;
  catalog.id = u"11";
  catalog.kind = u"catalog";
  catalog.name = u"Контрагенты";
  catalog.form_designations.kind = u"catalog";
  MetadataObject document;
  document.id = u"30";
  document.kind = u"document";
  document.name = u"Накладная";
  application::MetadataParameter account;
  account.id = u"3001";
  account.name = u"Счёт";
  account.type_code = u"T";
  account.reference_target = u"100";
  application::MetadataParameter basis;
  basis.id = u"3002";
  basis.name = u"Основание";
  basis.type_code = u"O";
  basis.reference_target = u"30";
  application::MetadataParameter loose;
  loose.id = u"3003";
  loose.name = u"Другой";
  loose.type_code = u"O";
  loose.reference_target = u"999";
  document.attributes = {account, basis, loose};
  return {catalog, document};
}

// Tokens 5 and 6 are the choice and main account list forms, 13 is left empty on purpose.
std::u16string projection_mms_text() {
  std::u16string record = u"{\"1\"";
  for (int i = 1; i < 48; ++i) {
    std::u16string value;
    if (i == 6) value = u"400";
    if (i == 7) value = u"30";
    if (i == 9) value = u"3";
    if (i == 14) value = u"2";
    if (i == 31) value = u"1";
    if (i == 32) value = u"x";  // not a flag: skipped
    if (i == 10) value = u"abc";
    if (i == 47) value = u"100";
    record += u",\"" + value + u"\"";
  }
  record += u"}";
  return u"{\"TaskItem\",\n{\"1\",\"Торговля\",\"\",\"Учёт торговли\"}\n{\"Buh\",\n" + record +
         u"\n";
}

ApplicationModel projected(const AccountingSource& source = projection_source(),
                           const std::u16string& text = projection_mms_text()) {
  ApplicationModel model;
  application::ConstantDefinition constant;
  constant.id = u"20";
  constant.name = u"ОсновнойСчёт";
  constant.type_code = u"T";
  constant.reference_target = u"777";
  model.constants.push_back(constant);
  project_chart_of_accounts(model, projection_objects(), source, text, kProjectionLabel);
  return model;
}

const application::AccountingParameter* parameter(const ApplicationModel& model,
                                                  const std::u16string& name) {
  for (const auto& p : model.accounting.parameters) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

TEST(ChartOfAccountsProjection, ChartsAccountsParentsAndAnalytics) {
  const ApplicationModel model = projected();
  ASSERT_EQ(model.accounting.charts.size(), 1u);
  const auto& chart = model.accounting.charts[0];
  EXPECT_EQ(chart.id, u"100");
  EXPECT_EQ(chart.chart_code, u"Основной");
  EXPECT_EQ(chart.synonym, u"Основной план");
  EXPECT_EQ(chart.account_mask, u"##.#");
  ASSERT_EQ(chart.accounts.size(), 3u);
  EXPECT_EQ(chart.accounts[0].parent, u"");
  EXPECT_EQ(chart.accounts[1].parent, u"101");
  EXPECT_EQ(chart.accounts[2].parent, u"102");
  EXPECT_EQ(chart.accounts[0].activity, u"Активно-пассивный");
  EXPECT_EQ(chart.accounts[1].activity, u"Активный");
  EXPECT_EQ(chart.accounts[2].activity, u"");
  EXPECT_EQ(chart.accounts[0].description, u"Счёт 60");
  EXPECT_EQ(chart.accounts[0].identifier, u"Ид60");
  EXPECT_TRUE(chart.accounts[0].currency);
  // The analytics of 60 are inherited by its sub-accounts.
  for (const auto& account : chart.accounts) {
    ASSERT_EQ(account.subconto_slots.size(), 1u);
    EXPECT_EQ(account.subconto_slots[0].subconto_kind_id, u"300");
    EXPECT_EQ(account.subconto_slots[0].subconto_kind_path, u"Бухгалтерия.ВидСубконто.Контрагенты");
    EXPECT_TRUE(account.subconto_slots[0].by_amount);
    EXPECT_TRUE(account.subconto_slots[0].by_quantity);
    EXPECT_FALSE(account.subconto_slots[0].turnovers_only);
  }
}

TEST(ChartOfAccountsProjection, IdentityRecordsInCheckOrder) {
  const ApplicationModel model = projected();
  struct Expected {
    const char16_t* id;
    const char16_t* identity;
    int32_t kind;
    const char16_t* owner;
    const char16_t* name;
  };
  const Expected expected[] = {
      {u"100", u"Бухгалтерия.ПланСчетов.Основной", 0, u"Основной", u"Основной"},
      {u"101", u"Бухгалтерия.ПланСчетов.Основной.Accounts.60", 1, u"Основной", u"60"},
      {u"102", u"Бухгалтерия.ПланСчетов.Основной.Accounts.60.1", 1, u"Основной", u"60.1"},
      {u"103", u"Бухгалтерия.ПланСчетов.Основной.Accounts.60.1.2", 1, u"Основной", u"60.1.2"},
      {u"200", u"Бухгалтерия.Проводка.Сумма", 4, u"", u"Сумма"},
      {u"300", u"Бухгалтерия.ВидСубконто.Контрагенты", 3, u"", u"Контрагенты"},
      {u"210", u"Бухгалтерия.ПланСчетов", 9, u"", u""},
      {u"211", u"Бухгалтерия.Валюта", 8, u"", u""},
      {u"212", u"Бухгалтерия.Проводка.Количество", 9, u"", u"Количество"},
      {u"400", u"Бухгалтерия.ФормыСпискаСчетов.ФормаСчетов", 6, u"", u"ФормаСчетов"},
      {u"401", u"Бухгалтерия.ФормыСпискаПроводок.ФормаПроводок", 7, u"", u"ФормаПроводок"},
      {u"402", u"Бухгалтерия.Операция.ФормаСписка.Form.ФормаОпераций", 9, u"", u"ФормаОпераций"},
  };
  const auto& identities = model.accounting.identities;
  ASSERT_EQ(identities.size(), std::size(expected));
  for (size_t i = 0; i < identities.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(identities[i].id, expected[i].id);
    EXPECT_EQ(identities[i].identity, expected[i].identity);
    EXPECT_EQ(identities[i].identity_class, expected[i].kind);
    EXPECT_EQ(identities[i].chart, expected[i].owner);
    EXPECT_EQ(identities[i].code, expected[i].name);
    EXPECT_EQ(identities[i].source, kAccountingDiagnosticLabel);
  }
}

TEST(ChartOfAccountsProjection, PostingFieldsLeadThePostingAttributes) {
  const ApplicationModel model = projected();
  const auto& posting = model.accounting.posting_attributes;
  ASSERT_EQ(posting.size(), 4u);
  EXPECT_EQ(posting[0].name, u"ПланСчетов");
  EXPECT_EQ(posting[1].name, u"Валюта");
  EXPECT_EQ(posting[1].reference_kind, u"catalog");
  EXPECT_EQ(posting[1].aggregate_type, u"Справочник.Контрагенты");
  EXPECT_TRUE(posting[1].reference_resolved);
  EXPECT_EQ(posting[2].name, u"Количество");
  EXPECT_EQ(posting[3].name, u"Сумма");
  EXPECT_EQ(posting[3].length, 10);
  EXPECT_TRUE(posting[3].digit_grouping);
  EXPECT_TRUE(posting[3].selection);
  ASSERT_EQ(model.accounting.subconto_kinds.size(), 1u);
  const auto& kind = model.accounting.subconto_kinds[0];
  EXPECT_EQ(kind.type_code, u"Справочник");
  EXPECT_EQ(kind.aggregate_type, u"Справочник.Контрагенты");
  EXPECT_EQ(kind.reference_target, u"11");
  EXPECT_TRUE(kind.selection);
}

TEST(ChartOfAccountsProjection, TaskListFormsAndJournals) {
  const ApplicationModel model = projected();
  EXPECT_EQ(model.task.identifier, u"Торговля");
  EXPECT_EQ(model.task.comment, u"Учёт торговли");
  EXPECT_EQ(model.objects[0].form_designations.authority, u"MD");
  EXPECT_EQ(model.objects[0].form_designations.designation_key, kProjectionLabel);
  EXPECT_TRUE(model.objects[1].form_designations.authority.empty());
  const auto& forms = model.accounting.form_designations;
  EXPECT_EQ(forms.kind, u"account");
  EXPECT_EQ(forms.authority, u"MD");
  ASSERT_EQ(forms.forms.size(), 1u);
  EXPECT_EQ(forms.forms[0].id, u"400");
  EXPECT_EQ(forms.main_form.state, application::FormDesignationState::bound);
  EXPECT_EQ(forms.main_form.resolved_name, u"400");
  EXPECT_EQ(forms.choice_form.state, application::FormDesignationState::unassigned);
  const MetadataObject* posting = nullptr;
  for (const auto& object : model.objects) {
    if (object.kind == u"accounting_posting_journal") posting = &object;
  }
  ASSERT_NE(posting, nullptr);
  ASSERT_EQ(posting->form_designations.forms.size(), 1u);
  EXPECT_EQ(posting->form_designations.forms[0].name, u"ФормаПроводок");
  EXPECT_TRUE(model.accounting_present);
}

TEST(ChartOfAccountsProjection, ParametersFromTheRecordThenDefaults) {
  const ApplicationModel model = projected();
  struct Expected {
    const char16_t* name;
    AccountingParameterKind kind;
    int64_t number;
    const char16_t* text;
  };
  const Expected expected[] = {
      {u"MD.Buh.AccountNameLength", AccountingParameterKind::number, 30, u""},
      {u"MD.Buh.OperationTextLength", AccountingParameterKind::text, 0, u"abc"},
      {u"MD.Buh.PostingAmountPrecision", AccountingParameterKind::number, 2, u""},
      {u"Максимальное количество субконто", AccountingParameterKind::number, 3, u""},
      {u"Точность суммы проводки", AccountingParameterKind::number, 2, u""},
      {u"Основной план счетов", AccountingParameterKind::reference, 0, u"100"},
      // Not set by the record (token 13 empty): the default, after the record's properties.
      {u"Длина суммы проводки", AccountingParameterKind::number, 0, u""},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const Expected& e = expected[i];
    const auto* found = parameter(model, e.name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kind, e.kind);
    EXPECT_EQ(found->int_value, e.number);
    EXPECT_EQ(found->value, e.text);
  }
  EXPECT_EQ(parameter(model, u"MD.Buh.PostingAmountLength"), nullptr);
  const auto* triads = parameter(model, u"Разделять триады сумма операции");
  ASSERT_NE(triads, nullptr);
  EXPECT_EQ(triads->kind, AccountingParameterKind::flag);
  EXPECT_TRUE(triads->flag_value);
  const auto* skipped = parameter(model, u"Разделять триады сумма проводки");
  ASSERT_NE(skipped, nullptr);
  EXPECT_FALSE(skipped->flag_value);  // "x" was no flag; the default came later
  // The default comes after every property the record set.
  const auto& all = model.accounting.parameters;
  const auto position = [&all](const std::u16string& name) {
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].name == name) return i;
    }
    return all.size();
  };
  EXPECT_GT(position(u"Длина суммы проводки"), position(u"Основной план счетов"));
}

TEST(ChartOfAccountsProjection, AggregatesOfObjectsAndConstants) {
  const ApplicationModel model = projected();
  const auto& attributes = model.objects[1].attributes;
  EXPECT_EQ(attributes[0].reference_kind, u"account");
  EXPECT_EQ(attributes[0].reference_target, u"100");
  EXPECT_EQ(attributes[0].aggregate_type, u"Бухгалтерия.ПланСчетов.Основной");
  EXPECT_TRUE(attributes[0].reference_resolved);
  EXPECT_EQ(attributes[1].reference_kind, u"document");
  EXPECT_TRUE(attributes[1].reference_resolved);
  EXPECT_EQ(attributes[2].reference_kind, u"document");
  EXPECT_FALSE(attributes[2].reference_resolved);
  // A constant whose aggregate names no chart stays as it was.
  EXPECT_EQ(model.constants[0].reference_target, u"777");
  EXPECT_TRUE(model.constants[0].reference_kind.empty());
  EXPECT_TRUE(model.constants[0].aggregate_type.empty());
}

TEST(ChartOfAccountsProjection, ReadinessFollowsTheBuhMarker) {
  // Without the marker the accounting is ready even without any chart.
  const ApplicationModel plain = projected(AccountingSource{}, u"{\"TaskItem\",\n");
  EXPECT_TRUE(plain.accounting_present);
  EXPECT_TRUE(plain.accounting.parameters.empty());
  // With the marker and no entity at all it is not.
  const ApplicationModel empty = projected(AccountingSource{}, u"{\"Buh\",\n");
  EXPECT_FALSE(empty.accounting_present);
  EXPECT_FALSE(empty.accounting.parameters.empty());
}

void expect_projection_failure(const AccountingSource& source, const std::u16string& code,
                               const std::u16string& message) {
  try {
    projected(source);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, code);
    EXPECT_EQ(failure.message, message);
  }
}

TEST(ChartOfAccountsProjection, DamagedRowsStopTheProjection) {
  struct Case {
    const char* name;
    std::function<void(AccountingSource&)> damage;
    std::u16string code;
    std::u16string message;
  };
  const Case cases[] = {
      {"chart row of 5 texts", [](AccountingSource& s) { s.plans[0].row.pop_back(); },
       u"mms_accounting_schema", u"Account-plan row is malformed."},
      {"account row of 11 texts",
       [](AccountingSource& s) { s.plans[0].accounts[0].row.push_back(u""); },
       u"mms_accounting_schema", u"Account row is malformed."},
      {"analytic row of 14 texts",
       [](AccountingSource& s) { s.plans[0].accounts[0].rows[0].pop_back(); },
       u"mms_accounting_schema", u"Account analytic row is malformed."},
      {"list-form row of 3 texts", [](AccountingSource& s) { s.journal_rows[0].pop_back(); },
       u"mms_accounting_schema", u"Accounting list-form row is malformed."},
      {"field row of 10 texts", [](AccountingSource& s) { s.posting_parameters[0].pop_back(); },
       u"mms_accounting_schema", u"Accounting field row is shorter than its fixed schema."},
      {"activity 4", [](AccountingSource& s) { s.plans[0].accounts[1].row[9] = u"4"; },
       u"mms_account_activity_invalid", u"102"},
      {"activity -1", [](AccountingSource& s) { s.plans[0].accounts[1].row[9] = u"-1"; },
       u"mms_account_activity_invalid", u"102"},
      {"parent missing",
       [](AccountingSource& s) { s.plans[0].accounts.erase(s.plans[0].accounts.begin() + 1); },
       u"mms_account_parent_unresolved", u"Account parent code is not declared: 60.1"},
      {"aggregate not declared", [](AccountingSource& s) { s.posting_parameters[0][7] = u"999"; },
       u"mms_reference_unresolved", u"Accounting field aggregate ID is not declared: 999"},
      {"enumeration aimed at a catalog",
       [](AccountingSource& s) {
         s.posting_parameters[0] = field_row(u"200", u"Сумма", u"E", u"11");
       },
       u"mms_reference_kind_conflict",
       u"Accounting enumeration target has a different declared kind."},
      {"account aimed at a catalog",
       [](AccountingSource& s) {
         s.posting_parameters[0] = field_row(u"200", u"Сумма", u"T", u"11");
       },
       u"mms_reference_kind_conflict", u"Accounting account target is not a declared chart."},
      {"document aimed at a catalog",
       [](AccountingSource& s) {
         s.posting_parameters[0] = field_row(u"200", u"Сумма", u"O", u"11");
       },
       u"mms_reference_kind_conflict",
       u"Accounting document target has a different declared kind."},
      {"catalog aimed at a chart",
       [](AccountingSource& s) {
         s.posting_parameters[0] = field_row(u"200", u"Сумма", u"B", u"100");
       },
       u"mms_reference_kind_conflict", u"Accounting catalog target has a different declared kind."},
      {"one id for two entities", [](AccountingSource& s) { s.journal_rows[0][0] = u"400"; },
       u"mms_accounting_identity_conflict", u"Conflicting accounting identity: 400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountingSource source = projection_source();
    c.damage(source);
    expect_projection_failure(source, c.code, c.message);
  }
}

TEST(ChartOfAccountsProjection, NumbersThatAreNotDecimalAbortWithTheConversionError) {
  AccountingSource activity = projection_source();
  activity.plans[0].accounts[0].row[9] = u"x";
  EXPECT_THROW(
      {
        try {
          projected(activity);
        } catch (const std::invalid_argument& error) {
          EXPECT_STREQ(error.what(), "invalid stoi argument");
          throw;
        }
      },
      std::invalid_argument);
  AccountingSource length = projection_source();
  length.posting_parameters[0][5] = u"99999999999";
  EXPECT_THROW(projected(length), std::out_of_range);
}

TEST(ChartOfAccountsProjection, AnAccountInAnotherChartIsNoParent) {
  AccountingSource source = projection_source();
  AccountingPlanSource other;
  other.row = {u"110", u"Второй", u"", u"", u"", u""};
  other.accounts.push_back({account_row(u"111", u"70", u"0"), {}});
  other.accounts.push_back({account_row(u"112", u"60.1.3", u"0"), {}});
  source.plans.push_back(other);
  expect_projection_failure(source, u"mms_account_parent_unresolved",
                            u"Account parent code is not declared: 60.1");
}

TEST(ChartOfAccountsProjection, SameIdentityTwiceLeavesOneRecord) {
  application::AccountingDefinition accounting;
  record_accounting_identity(accounting, u"5", u"Бухгалтерия.Валюта", 8, u"", u"");
  record_accounting_identity(accounting, u"5", u"Бухгалтерия.Валюта", 8, u"", u"");
  record_accounting_identity(accounting, u"", u"Бухгалтерия.Пусто", 9, u"", u"");
  EXPECT_EQ(accounting.identities.size(), 1u);
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
