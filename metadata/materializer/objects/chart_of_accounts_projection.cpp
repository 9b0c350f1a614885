// The accounting projection of a configuration file into the model, step by step in the order
// the later writers rely on: objects, task, charts, posting attributes, subconto kinds,
// predefined posting fields, list forms, parameters, readiness, defaults, journals, aggregates.
#include "metadata/materializer/objects/chart_of_accounts_projection.h"

#include <utility>

#include "metadata/materializer/names/metadata_identities.h"
#include "metadata/md/materializer_failure.h"
#include "metadata/model/form_designations.h"
#include "metadata/model/name_keys.h"
#include "metadata/model/src_accounting.h"
#include "metadata/src_loader/accounting_journal_objects.h"

namespace pelmora77::configuration_materializer {
namespace {

using application::AccountDefinition;
using application::AccountingDefinition;
using application::AccountingParameter;
using application::AccountingParameterKind;
using application::ApplicationModel;
using application::ChartOfAccountsDefinition;
using application::MetadataParameter;
using application::SrcLocation;

constexpr int32_t kChartEntity = 0;
constexpr int32_t kAccountEntity = 1;
constexpr int32_t kSubcontoEntity = 3;
constexpr int32_t kPostingAttributeEntity = 4;
constexpr int32_t kAccountListFormEntity = 6;
constexpr int32_t kPostingListFormEntity = 7;
constexpr int32_t kCurrencyFieldEntity = 8;
constexpr int32_t kOtherEntity = 9;

const std::u16string& label() {
  static const std::u16string text = kAccountingDiagnosticLabel;
  return text;
}

SrcLocation label_location() { return {label(), 0}; }

std::u16string russian_type_name(const std::u16string& code) {
  static const std::pair<const char16_t*, const char16_t*> names[] = {
      {u"S", u"Строка"},      {u"N", u"Число"},        {u"D", u"Дата"},
      {u"B", u"Справочник"},  {u"E", u"Перечисление"}, {u"T", u"Счет"},
      {u"O", u"Документ"},    {u"C", u"Календарь"},    {u"A", u"ВидРасчета"},
      {u"K", u"ВидСубконто"}, {u"P", u"ПланСчетов"},   {u"U", u"Неопределенный"},
  };
  if (code.empty()) return u"Неопределенный";
  for (const auto& [key, name] : names) {
    if (code == key) return name;
  }
  return code;
}

void apply_task_record(ApplicationModel& model, const std::u16string& mms_text) {
  const MmsRow record = find_mms_record(mms_text, u"{\"TaskItem\"");
  if (record.size() >= 2) {
    model.task.identifier = record[1];
    model.task.identifier_location = label_location();
  }
  if (record.size() >= 4) {
    model.task.comment = record[3];
    model.task.comment_location = label_location();
  }
}

std::u16string activity_text(const AccountDefinition& account, const std::u16string& number) {
  const int32_t value = application::parse_stoi(number);
  if (value < 0 || value > 3) throw_failure(u"mms_account_activity_invalid", account.id);
  static const char16_t* const names[] = {u"", u"Активный", u"Пассивный", u"Активно-пассивный"};
  return names[value];
}

class Projection {
 public:
  Projection(ApplicationModel& model, const AccountingSource& source,
             const std::u16string& mms_text, const std::u16string& source_label)
      : model_(model), source_(source), mms_text_(mms_text), source_label_(source_label) {}

  void run(const std::vector<application::MetadataObject>& objects) {
    model_.objects = objects;
    for (auto& object : model_.objects) {
      if (object.form_designations.kind.empty()) continue;
      object.form_designations.authority = u"MD";
      object.form_designations.designation_key = source_label_;
    }
    apply_task_record(model_, mms_text_);
    previous_kinds_ = std::move(model_.accounting.subconto_kinds);
    model_.accounting = AccountingDefinition{};
    accounting().location = label_location();
    identity_map_ = build_identity_map(model_, objects, source_);
    for (const auto& plan : source_.plans) project_chart(plan);
    project_posting_attributes();
    project_subconto_kinds();
    project_fixed_fields();
    project_list_forms();
    project_parameters();
    const bool has_buh = mms_text_.find(u"{\"Buh\"") != std::u16string::npos;
    model_.accounting_present = !has_buh || !accounting().identities.empty();
    if (has_buh) application::declare_standard_accounting_parameters(model_);
    build_journals();
    resolve_aggregates();
  }

 private:
  AccountingDefinition& accounting() { return model_.accounting; }

  void record(const std::u16string& id, const std::u16string& full_name, int32_t kind,
              const std::u16string& owner, const std::u16string& name) {
    record_accounting_identity(accounting(), id, full_name, kind, owner, name);
  }

  void project_chart(const AccountingPlanSource& plan) {
    if (plan.row.size() != 6)
      throw_failure(u"mms_accounting_schema", u"Account-plan row is malformed.");
    ChartOfAccountsDefinition chart;
    chart.id = plan.row[0];
    chart.chart_code = plan.row[1];
    chart.synonym = plan.row[3];
    chart.account_mask = plan.row[5].empty() ? plan.row[4] : plan.row[5];
    chart.location = label_location();
    record(chart.id, u"Бухгалтерия.ПланСчетов." + chart.chart_code, kChartEntity, chart.chart_code,
           chart.chart_code);
    for (const auto& entry : plan.accounts) chart.accounts.push_back(project_account(chart, entry));
    bind_parents(chart);
    if (!application::inherit_account_analytics(chart)) {
      throw_failure(u"mms_account_ancestry_invalid",
                    u"Account analytic inheritance has an invalid ancestry.");
    }
    accounting().charts.push_back(std::move(chart));
  }

  AccountDefinition project_account(const ChartOfAccountsDefinition& chart,
                                    const AccountingAccountSource& entry) {
    const MmsRow& row = entry.row;
    if (row.size() != 10) throw_failure(u"mms_accounting_schema", u"Account row is malformed.");
    for (const MmsRow& analytic : entry.rows) {
      if (analytic.size() != 15) {
        throw_failure(u"mms_accounting_schema", u"Account analytic row is malformed.");
      }
    }
    AccountDefinition account;
    account.id = row[0];
    account.identifier = row[1];
    account.description = row[2];
    account.account_code = row[4];
    account.currency = row[5] == u"1";
    account.quantity = row[6] == u"1";
    account.off_balance = row[7] == u"1";
    account.is_group = row[8] == u"1";
    account.activity = activity_text(account, row[9]);
    account.location = label_location();
    account.analytics_declared = !entry.rows.empty();
    for (const MmsRow& analytic : entry.rows) {
      application::AccountSubcontoSlot slot;
      slot.subconto_kind_id = analytic[10];
      const auto named = identity_map_.find(analytic[10]);
      if (named != identity_map_.end()) slot.subconto_kind_path = named->second;
      slot.turnovers_only = analytic[11] == u"1";
      slot.by_amount = analytic[12] == u"1";
      slot.by_currency_amount = analytic[13] == u"1";
      slot.by_quantity = analytic[14] == u"1";
      slot.location = label_location();
      account.subconto_slots.push_back(std::move(slot));
    }
    record(account.id,
           u"Бухгалтерия.ПланСчетов." + chart.chart_code + u".Accounts." + account.account_code,
           kAccountEntity, chart.chart_code, account.account_code);
    return account;
  }

  static void bind_parents(ChartOfAccountsDefinition& chart) {
    for (AccountDefinition& account : chart.accounts) {
      if (!account.parent.empty()) continue;
      const size_t dot = account.account_code.rfind(u'.');
      if (dot == std::u16string::npos) continue;
      const std::u16string parent_code = account.account_code.substr(0, dot);
      const AccountDefinition* parent = nullptr;
      for (const AccountDefinition& other : chart.accounts) {
        if (&other != &account && other.account_code == parent_code) {
          parent = &other;
          break;
        }
      }
      if (parent == nullptr) {
        throw_failure(u"mms_account_parent_unresolved",
                      u"Account parent code is not declared: " + parent_code);
      }
      account.parent = parent->id;
    }
  }

  void project_posting_attributes() {
    for (const MmsRow& row : source_.posting_parameters) {
      MetadataParameter attribute = accounting_field_to_attribute(row, identity_map_);
      attribute.location = label_location();
      record(attribute.id, u"Бухгалтерия.Проводка." + attribute.name, kPostingAttributeEntity, {},
             attribute.name);
      accounting().posting_attributes.push_back(std::move(attribute));
    }
  }

  void project_subconto_kinds() {
    for (const MmsRow& row : source_.subconto_kinds) {
      const MetadataParameter attribute = accounting_field_to_attribute(row, identity_map_);
      record(attribute.id, u"Бухгалтерия.ВидСубконто." + attribute.name, kSubcontoEntity, {},
             attribute.name);
      application::SubcontoKindDefinition kind;
      // The traits the model parser read for this kind (quick choice, prices, presentation)
      // come from another section of the text; they stay with the kind.
      for (auto& previous : previous_kinds_) {
        if (previous.id == attribute.id) {
          kind = std::move(previous);
          break;
        }
      }
      kind.id = attribute.id;
      kind.name = attribute.name;
      kind.synonym = attribute.synonym;
      kind.comment = attribute.comment;
      kind.type_code = russian_type_name(attribute.type_code);
      kind.aggregate_type = attribute.aggregate_type;
      kind.reference_kind = attribute.reference_kind;
      kind.reference_target = attribute.reference_target;
      kind.reference_resolved = attribute.reference_resolved;
      kind.length = attribute.length;
      kind.precision = attribute.precision;
      kind.selection = attribute.selection;
      kind.location = label_location();
      accounting().subconto_kinds.push_back(std::move(kind));
    }
  }

  void project_fixed_fields() {
    std::vector<MetadataParameter> fields;
    for (const MmsRow& row : source_.posting_fixed_fields) {
      MetadataParameter attribute = accounting_field_to_attribute(row, identity_map_);
      attribute.location = label_location();
      if (attribute.name == u"ПланСчетов") {
        record(attribute.id, u"Бухгалтерия.ПланСчетов", kOtherEntity, {}, {});
      } else if (attribute.name == u"Валюта") {
        record(attribute.id, u"Бухгалтерия.Валюта", kCurrencyFieldEntity, {}, {});
      } else {
        record(attribute.id, u"Бухгалтерия.Проводка." + attribute.name, kOtherEntity, {},
               attribute.name);
      }
      fields.push_back(std::move(attribute));
    }
    auto& posting = accounting().posting_attributes;
    posting.insert(posting.begin(), std::make_move_iterator(fields.begin()),
                   std::make_move_iterator(fields.end()));
  }

  static void check_list_form_row(const MmsRow& row) {
    if (row.size() != 4) {
      throw_failure(u"mms_accounting_schema", u"Accounting list-form row is malformed.");
    }
  }

  void project_list_forms() {
    application::FormDesignationSet& forms = accounting().form_designations;
    forms.kind = u"account";
    forms.object_name = u"account-list";
    forms.authority = u"MD";
    forms.designation_key = source_label_;
    forms.main_form.state = application::FormDesignationState::incomplete;
    forms.choice_form.state = application::FormDesignationState::incomplete;
    for (const MmsRow& row : source_.first_form_rows) {
      check_list_form_row(row);
      const std::u16string full = u"Бухгалтерия.ФормыСпискаСчетов." + row[1];
      record(row[0], full, kAccountListFormEntity, {}, row[1]);
      forms.forms.push_back({row[0], row[1], full, label_location()});
    }
    for (const MmsRow& row : source_.third_form_rows) {
      check_list_form_row(row);
      record(row[0], u"Бухгалтерия.ФормыСпискаПроводок." + row[1], kPostingListFormEntity, {},
             row[1]);
    }
    for (const MmsRow& row : source_.journal_rows) {
      check_list_form_row(row);
      record(row[0], u"Бухгалтерия.Операция.ФормаСписка.Form." + row[1], kOtherEntity, {}, row[1]);
    }
  }

  void add_parameter(const std::u16string& name, AccountingParameterKind kind, std::u16string text,
                     int64_t number, bool flag) {
    AccountingParameter parameter;
    parameter.name = name;
    parameter.kind = kind;
    parameter.value = std::move(text);
    parameter.int_value = number;
    parameter.flag_value = flag;
    parameter.location = label_location();
    accounting().parameters.push_back(std::move(parameter));
  }

  void project_parameters() {
    const MmsRow record = find_mms_record(mms_text_, u"{\"Buh\"");
    const auto token = [&record](size_t index) {
      return index < record.size() ? record[index] : std::u16string();
    };
    auto& forms = accounting().form_designations;
    if (record.size() > 5) {
      application::set_form_designation(forms, application::FormRole::choice, record[5],
                                        label_location());
    }
    if (record.size() > 6) {
      application::set_form_designation(forms, application::FormRole::main, record[6],
                                        label_location());
    }
    struct Property {
      size_t token;
      const char16_t* name;
      bool flag;
    };
    static const Property properties[] = {
        {7, u"MD.Buh.AccountNameLength", false},
        {8, u"MD.Buh.AccountCodeLength", false},
        {10, u"MD.Buh.OperationTextLength", false},
        {11, u"MD.Buh.OperationAmountLength", false},
        {12, u"MD.Buh.OperationAmountPrecision", false},
        {13, u"MD.Buh.PostingAmountLength", false},
        {14, u"MD.Buh.PostingAmountPrecision", false},
        {15, u"MD.Buh.CurrencyAmountLength", false},
        {16, u"MD.Buh.CurrencyAmountPrecision", false},
        {17, u"MD.Buh.QuantityLength", false},
        {18, u"MD.Buh.QuantityPrecision", false},
        {23, u"MD.Buh.CurrencyCatalogId", false},
        {24, u"MD.Buh.CurrencyRateFieldId", false},
        {39, u"MD.Buh.CurrencyMultiplicityFieldId", false},
        {9, u"Максимальное количество субконто", false},
        {13, u"Длина суммы проводки", false},
        {14, u"Точность суммы проводки", false},
        {15, u"Длина валютной суммы проводки", false},
        {16, u"Точность валютной суммы проводки", false},
        {17, u"Длина количества проводки", false},
        {18, u"Точность количества проводки", false},
        {31, u"Разделять триады сумма операции", true},
        {32, u"Разделять триады сумма проводки", true},
        {33, u"Разделять триады валютной суммы проводки", true},
        {34, u"Разделять триады количества проводки", true},
    };
    for (const Property& property : properties) {
      const std::u16string text = token(property.token);
      if (text.empty()) continue;
      if (property.flag) {
        if (text == u"0" || text == u"1") {
          add_parameter(property.name, AccountingParameterKind::flag, {}, 0, text == u"1");
        }
      } else if (application::is_decimal_digits(text)) {
        add_parameter(property.name, AccountingParameterKind::number, {},
                      application::parse_stoll(text), false);
      } else {
        add_parameter(property.name, AccountingParameterKind::text, text, 0, false);
      }
    }
    const std::u16string chart = token(47);
    if (record.size() > 47 && !chart.empty() && chart != u"0") {
      AccountingParameter parameter;
      parameter.name = u"Основной план счетов";
      parameter.kind = AccountingParameterKind::reference;
      parameter.reference_kind = u"account";
      parameter.value = chart;
      parameter.location = label_location();
      accounting().parameters.push_back(std::move(parameter));
    }
  }

  void build_journals() {
    std::vector<application::FormEntry> posting_forms;
    for (const MmsRow& row : source_.third_form_rows) {
      posting_forms.push_back(
          {row[0], row[1], u"Бухгалтерия.ФормыСпискаПроводок." + row[1], label_location()});
    }
    application::add_accounting_journal_objects(model_, posting_forms, u"MD", source_label_);
  }

  template <typename Record>
  void resolve_account_aggregate(Record& record) {
    if (record.type_code != u"T") return;
    const ChartOfAccountsDefinition* chart = model_.find_chart_of_accounts(record.reference_target);
    if (chart == nullptr) return;
    record.reference_target = chart->id;
    record.reference_kind = u"account";
    record.reference_resolved = true;
    record.aggregate_type = u"Бухгалтерия.ПланСчетов." + chart->chart_code;
  }

  void resolve_aggregates() {
    for (auto& object : model_.objects) {
      for (auto& attribute : object.attributes) {
        resolve_account_aggregate(attribute);
        if (attribute.type_code != u"O") continue;
        attribute.reference_kind = u"document";
        attribute.reference_resolved =
            model_.find_object(u"document", attribute.reference_target) != nullptr;
      }
    }
    for (auto& constant : model_.constants) resolve_account_aggregate(constant);
  }

  ApplicationModel& model_;
  const AccountingSource& source_;
  const std::u16string& mms_text_;
  const std::u16string& source_label_;
  std::map<std::u16string, std::u16string> identity_map_;
  std::vector<application::SubcontoKindDefinition> previous_kinds_;
};

}  // namespace

void project_chart_of_accounts(ApplicationModel& model,
                               const std::vector<application::MetadataObject>& objects,
                               const AccountingSource& accounting, const std::u16string& mms_text,
                               const std::u16string& source_label) {
  Projection(model, accounting, mms_text, source_label).run(objects);
}

MetadataParameter accounting_field_to_attribute(
    const MmsRow& row, const std::map<std::u16string, std::u16string>& identity_map) {
  if (row.size() < 11) {
    throw_failure(u"mms_accounting_schema",
                  u"Accounting field row is shorter than its fixed schema.");
  }
  MetadataParameter attribute;
  attribute.id = row[0];
  attribute.name = row[1];
  attribute.comment = row[2];
  attribute.synonym = row[3];
  attribute.type_code = row[4];
  attribute.length = application::parse_stoi(row[5]);
  attribute.precision = application::parse_stoi(row[6]);
  attribute.non_negative = row[8] == u"1";
  attribute.digit_grouping = row[9] == u"1";
  attribute.selection = row[10] == u"1";
  if (attribute.type_code == u"B") attribute.reference_kind = u"catalog";
  const std::u16string& aggregate = row[7];
  if (aggregate.empty() || aggregate == u"0") return attribute;
  const auto found = identity_map.find(aggregate);
  if (found == identity_map.end()) {
    throw_failure(u"mms_reference_unresolved",
                  u"Accounting field aggregate ID is not declared: " + aggregate);
  }
  attribute.aggregate_type = found->second;
  struct Target {
    const char16_t* type;
    const char16_t* prefix;
    const char16_t* kind;
    const char16_t* conflict;
  };
  static const Target targets[] = {
      {u"B", u"Справочник.", u"catalog",
       u"Accounting catalog target has a different declared kind."},
      {u"E", u"Перечисление.", u"enumeration",
       u"Accounting enumeration target has a different declared kind."},
      {u"T", u"Бухгалтерия.ПланСчетов.", u"account",
       u"Accounting account target is not a declared chart."},
      {u"O", u"Документ.", u"document",
       u"Accounting document target has a different declared kind."},
  };
  for (const Target& target : targets) {
    if (attribute.type_code != target.type) continue;
    if (found->second.rfind(target.prefix, 0) != 0) {
      throw_failure(u"mms_reference_kind_conflict", target.conflict);
    }
    attribute.reference_kind = target.kind;
    attribute.reference_target = aggregate;
    attribute.reference_resolved = true;
  }
  return attribute;
}

void record_accounting_identity(AccountingDefinition& accounting, const std::u16string& id,
                                const std::u16string& full_name, int32_t entity_kind,
                                const std::u16string& owner, const std::u16string& name) {
  if (id.empty()) return;
  for (const auto& identity : accounting.identities) {
    if (identity.id != id) continue;
    if (identity.identity == full_name) return;
    throw_failure(u"mms_accounting_identity_conflict", u"Conflicting accounting identity: " + id);
  }
  application::AccountingIdentity identity;
  identity.id = id;
  identity.identity = full_name;
  identity.identity_class = entity_kind;
  identity.chart = owner;
  identity.code = name;
  identity.source = label();
  identity.ordinal = 0;
  accounting.identities.push_back(std::move(identity));
}

}  // namespace pelmora77::configuration_materializer
