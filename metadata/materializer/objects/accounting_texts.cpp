// Texts of ПараметрыБухгалтерии and the containers of the accounting forms.
#include "metadata/materializer/objects/accounting_texts.h"

#include <map>

#include "metadata/materializer/candidate/candidate_set.h"
#include "metadata/materializer/forms/form_export.h"
#include "metadata/materializer/names/canonical_names.h"
#include "metadata/materializer/names/metadata_identities.h"
#include "metadata/materializer/objects/chart_of_accounts_projection.h"
#include "metadata/materializer/objects/metadata_texts.h"
#include "metadata/md/materializer_failure.h"
#include "metadata/md/md_payload.h"
#include "metadata/model/name_keys.h"

namespace pelmora77::configuration_materializer {
namespace {

using application::AccountingParameter;
using application::AccountingParameterKind;
using IdentityMap = std::map<std::u16string, std::u16string>;

constexpr char16_t kRoot[] = u"ПараметрыБухгалтерии";
constexpr char16_t kSubcontoPrefix[] = u"Бухгалтерия.ВидСубконто.";

std::u16string accounting_decimal(int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

void accounting_line(std::u16string& out, const std::u16string& text) { out += text + u"\r\n"; }

std::u16string full_name(const IdentityMap& identities, const std::u16string& id) {
  const auto found = identities.find(id);
  return found == identities.end() ? std::u16string() : found->second;
}

std::u16string reference_id(const AccountingParameter& parameter) {
  return parameter.value.empty() ? parameter.display_value : parameter.value;
}

const AccountingParameter* find_parameter(const application::AccountingDefinition& accounting,
                                          const std::u16string& name) {
  for (const AccountingParameter& parameter : accounting.parameters) {
    if (parameter.name == name) return &parameter;
  }
  return nullptr;
}

class AccountingTexts {
 public:
  AccountingTexts(const StreamIndex& index, const application::ApplicationModel& model,
                  const std::vector<application::MetadataObject>& objects,
                  const AccountingSource& source, CandidateSet& candidates, bool mxl_as_is,
                  bool lenient)
      : index_(index),
        model_(model),
        source_(source),
        candidates_(candidates),
        mxl_as_is_(mxl_as_is),
        lenient_(lenient),
        identities_(build_identity_map(model, objects, source)) {}

  void run() {
    add_text(u"Структура.mdp", u"metadata-accounting", u"mms-accounting-v1", parameters_text());
    for (const AccountingPlanSource& plan : source_.plans) export_chart(plan);
    export_list_forms(source_.first_form_rows, u"AccountChartList/AccountChartList_Number",
                      u"Формы списка счетов", u"Счета", u"ФормыСписка.mdp");
    export_list_forms(source_.third_form_rows, u"ProvList/ProvList_Number",
                      u"Формы списка проводок", u"Проводка", u"ФормыЖурнала.mdp");
    export_list_forms(source_.journal_rows, u"OperationList/OperationList_Number",
                      u"Формы списка операций", u"Операция", u"ФормыЖурнала.mdp");
    export_card(u"AccountChart", u"Счета\\ФормаСчета");
    export_card(u"Operation", u"Операция\\ФормаОперации");
  }

 private:
  void add_text(const std::u16string& relpath, const char16_t* kind, const char16_t* transformation,
                const std::u16string& text) {
    add_candidate_text_file(candidates_, std::u16string(kRoot) + u"\\" + relpath, kind,
                            kMetadataSourceStream, transformation, text);
  }

  std::u16string parameter_value(const AccountingParameter& parameter) {
    switch (parameter.kind) {
      case AccountingParameterKind::number:
        return accounting_decimal(parameter.int_value);
      case AccountingParameterKind::flag:
        return yes_no_text(parameter.flag_value);
      default:
        return full_name(identities_, reference_id(parameter));
    }
  }

  void attribute_block(std::u16string& out, const MmsRow& row, bool subconto_kind) {
    const application::MetadataParameter attribute =
        accounting_field_to_attribute(row, identities_);
    const application::SubcontoKindDefinition* settings = nullptr;
    if (subconto_kind) {
      for (const auto& kind : model_.accounting.subconto_kinds) {
        if (kind.id == attribute.id) settings = &kind;
      }
    }
    describe_attribute(out, attribute, 2, false, &model_, settings, nullptr);
  }

  std::u16string parameters_text() {
    const application::AccountingDefinition& accounting = model_.accounting;
    std::u16string out = u"Параметры бухгалтерии: \r\n{\r\n";
    out += write_account_form_role(u"Форма для выбора", accounting.form_designations.choice_form,
                                   accounting.form_designations);
    out += write_account_form_role(u"Основная форма", accounting.form_designations.main_form,
                                   accounting.form_designations);
    for (const AccountingParameter& parameter : accounting.parameters) {
      if (parameter.name.find(u'.') != std::u16string::npos ||
          parameter.name == u"Форма для выбора" || parameter.name == u"Основная форма") {
        continue;
      }
      std::u16string value;
      switch (parameter.kind) {
        case AccountingParameterKind::text:
          if (parameter.value.empty()) continue;
          value = quote_text(parameter.value);
          break;
        case AccountingParameterKind::reference:
          if (parameter.name == u"Основной план счетов") continue;
          value = full_name(identities_, reference_id(parameter));
          if (value.empty()) continue;
          break;
        default:
          value = parameter_value(parameter);
      }
      accounting_line(out, u"\t" + parameter.name + u": " + value);
    }
    if (source_.plans.size() == 1) {
      accounting_line(
          out, u"\tОсновной план счетов: Бухгалтерия.ПланСчетов." + source_.plans[0].row.at(1));
    }
    for (const char16_t* title : {u"Типовые операции", u"Корректные проводки"}) {
      const AccountingParameter* id = find_parameter(accounting, std::u16string(title) + u"..ID");
      if (id == nullptr) continue;
      out += u"\t" + std::u16string(title) + u": \r\n\t{\r\n\t\t{\r\n\t\t\tID: " +
             accounting_decimal(id->int_value) + u"\r\n\t\t}\r\n\t}\r\n";
    }
    if (!source_.journal_rows.empty()) {
      const std::u16string prefix = u"Журнал операций..";
      out += u"\tЖурнал операций: \r\n\t{\r\n\t\t{\r\n";
      for (const AccountingParameter& parameter : accounting.parameters) {
        if (parameter.name.rfind(prefix, 0) != 0) continue;
        const std::u16string rest = parameter.name.substr(prefix.size());
        if (rest.find(u'.') != std::u16string::npos) continue;
        accounting_line(out, u"\t\t\t" + rest + u": " + parameter_value(parameter));
      }
      out += u"\t\t\tФормы списка: \r\n\t\t\t{\r\n";
      for (const MmsRow& form : source_.journal_rows) {
        out += u"\t\t\t\t" + form.at(1) + u": \r\n\t\t\t\t{\r\n\t\t\t\t}\r\n";
      }
      out += u"\t\t\t}\r\n\t\t}\r\n\t}\r\n";
    }
    out += u"\tПредопределённые реквизиты проводки: \r\n\t{\r\n";
    for (const MmsRow& row : source_.posting_fixed_fields) attribute_block(out, row, false);
    out += u"\t}\r\n\tРеквизиты проводки: \r\n\t{\r\n";
    for (const MmsRow& row : source_.posting_parameters) attribute_block(out, row, false);
    out += u"\t}\r\n\tВиды субконто: \r\n\t{\r\n";
    for (const MmsRow& row : source_.subconto_kinds) attribute_block(out, row, true);
    out += u"\t}\r\n}\r\n";
    return out;
  }

  void export_chart(const AccountingPlanSource& plan) {
    const MmsRow& row = plan.row;
    const std::u16string folder = u"Счета\\" + canonical_basename(row.at(1)) + u".pln";
    std::u16string structure = row.at(1) + u": \r\n{\r\n";
    if (!row.at(2).empty()) accounting_line(structure, u"\tКомментарий: " + quote_text(row.at(2)));
    if (!row.at(3).empty()) accounting_line(structure, u"\tСиноним: " + quote_text(row.at(3)));
    accounting_line(structure, u"\tМаска счёта: " + (row.at(5).empty() ? row.at(4) : row.at(5)));
    structure += u"}\r\n";
    add_text(folder + u"\\Структура.mdp", u"metadata-account-plan", u"mms-account-plan-v1",
             structure);
    std::u16string order;
    for (const AccountingAccountSource& account : plan.accounts) {
      const std::u16string file = canonical_basename(account.row.at(4)) + u".acc";
      add_text(folder + u"\\" + file, u"metadata-account", u"mms-account-v1",
               account_text(account));
      order += account.row.at(0) + u"\t" + file + u"\t" + file + u"\r\n";
    }
    add_text(folder + u"\\ПорядокОбъектов.ord", u"metadata-account-order", u"mms-order-v1", order);
  }

  std::u16string account_text(const AccountingAccountSource& account) {
    const MmsRow& row = account.row;
    std::u16string out = row.at(4) + u": \r\n{\r\n";
    if (!row.at(1).empty()) accounting_line(out, u"\tИдентификатор: " + row.at(1));
    if (!row.at(2).empty()) accounting_line(out, u"\tНаименование: " + quote_text(row.at(2)));
    if (!row.at(3).empty()) accounting_line(out, u"\tParam2: " + quote_text(row.at(3)));
    if (row.at(5) == u"1") accounting_line(out, u"\tВалютный: Да");
    if (row.at(6) == u"1") accounting_line(out, u"\tКоличественный: Да");
    if (row.at(7) == u"1") accounting_line(out, u"\tЗабалансовый: Да");
    if (row.at(8) == u"1") accounting_line(out, u"\tЭто группа: Да");
    static const char16_t* const activities[] = {nullptr, u"Активный", u"Пассивный",
                                                 u"Активно-пассивный"};
    const int activity = application::parse_stoi(row.at(9));
    if (activity >= 1 && activity <= 3) {
      accounting_line(out, std::u16string(u"\tАктивный: ") + activities[activity]);
    }
    if (!account.rows.empty()) {
      out += u"\tАналитика: \r\n\t{\r\n";
      for (const MmsRow& slot : account.rows) {
        const std::u16string kind = full_name(identities_, slot.at(10));
        if (kind.rfind(kSubcontoPrefix, 0) != 0) {
          throw_failure(u"mms_reference_unresolved",
                        u"Account analytic kind is not declared: " + slot.at(10));
        }
        accounting_line(out, u"\t\t" + slot.at(1) + u": " + slot.at(0));
        accounting_line(out, u"\t\t{");
        accounting_line(out, u"\t\t\tВид субконто: " + kind);
        if (slot.at(11) == u"1") accounting_line(out, u"\t\t\tТолько обороты: Да");
        if (slot.at(12) == u"1") accounting_line(out, u"\t\t\tУчёт по сумме: Да");
        if (slot.at(13) == u"1") accounting_line(out, u"\t\t\tУчёт по валютной сумме: Да");
        if (slot.at(14) == u"1") accounting_line(out, u"\t\t\tУчёт по количеству: Да");
        accounting_line(out, u"\t\t}");
      }
      out += u"\t}\r\n";
    }
    out += u"}\r\n";
    return out;
  }

  void export_list_forms(const std::vector<MmsRow>& forms, const std::u16string& prefix,
                         const std::u16string& title, const std::u16string& folder,
                         const std::u16string& file) {
    std::u16string out = title + u": \r\n{\r\n";
    for (const MmsRow& form : forms) {
      accounting_line(out, u"\t" + form.at(1) + u": ");
      accounting_line(out, u"\t{");
      if (!form.at(2).empty()) accounting_line(out, u"\t\tКомментарий: " + quote_text(form.at(2)));
      if (!form.at(3).empty()) accounting_line(out, u"\t\tСиноним: " + quote_text(form.at(3)));
      accounting_line(out, u"\t}");
    }
    out += u"}\r\n";
    add_text(folder + u"\\" + file, u"metadata-accounting-forms", u"mms-forms-v1", out);
    for (const MmsRow& form : forms) {
      const std::u16string storage = prefix + form.at(0) + u"/WorkBook";
      if (lookup_stream_entry(index_, storage + u"/Container.Contents") == nullptr) continue;
      export_form_container(
          index_, storage,
          std::u16string(kRoot) + u"\\" + folder + u"\\" + canonical_basename(form.at(1)) + u".fls",
          candidates_, mxl_as_is_, lenient_);
    }
  }

  void export_card(const std::u16string& type, const std::u16string& folder) {
    const std::u16string contents_path = type + u"/Container.Contents";
    if (lookup_stream_entry(index_, contents_path) == nullptr) return;
    std::vector<ContainerEntry> cards;
    for (ContainerEntry& entry :
         parse_container_contents(require_stream(index_, contents_path), contents_path)) {
      if (entry.type == u"TypedObjectContainer") cards.push_back(std::move(entry));
    }
    if (cards.size() != 1) {
      throw_failure(u"accounting_card_schema",
                    type + u" must declare exactly one typed card form.");
    }
    const std::u16string workbook = type + u"/" + cards[0].name + u"/WorkBook";
    if (lookup_stream_entry(index_, workbook + u"/Container.Contents") == nullptr) {
      throw_failure(u"stream_missing", u"Declared accounting card storage is absent: " + workbook +
                                           u"/Container.Contents");
    }
    export_form_container(index_, workbook, std::u16string(kRoot) + u"\\" + folder, candidates_,
                          mxl_as_is_, lenient_);
  }

  const StreamIndex& index_;
  const application::ApplicationModel& model_;
  const AccountingSource& source_;
  CandidateSet& candidates_;
  bool mxl_as_is_;
  bool lenient_;
  const IdentityMap identities_;
};

}  // namespace

std::u16string write_account_form_role(const std::u16string& title,
                                       const application::FormDesignationSlot& role,
                                       const application::FormDesignationSet& account_forms) {
  using State = application::FormDesignationState;
  std::u16string value;
  switch (role.state) {
    case State::unsupported:
    case State::incomplete:
    case State::unassigned:
      // An empty value would open a block that never comes: the tree's reader refuses it, and
      // no line means no form there as well.
      return {};
    case State::bound: {
      const application::FormEntry* target = nullptr;
      for (const auto& form : account_forms.forms) {
        if (form.id == role.resolved_name) target = &form;
      }
      if (target == nullptr) {
        throw_failure(u"mms_reference_unresolved",
                      u"Account form role target is absent: " + role.resolved_name);
      }
      value = u"Бухгалтерия.ФормыСпискаСчетов." + target->name;
      break;
    }
    case State::target_missing:
      if (role.text.empty()) return {};
      value = role.text;
      break;
  }
  return u"\t" + title + u": " + value + u"\r\n";
}

void export_accounting_texts(const StreamIndex& index, const application::ApplicationModel& model,
                             const std::vector<application::MetadataObject>& objects,
                             const AccountingSource& accounting, CandidateSet& candidates,
                             bool mxl_as_is, bool lenient) {
  const application::AccountingDefinition& part = model.accounting;
  if (part.charts.empty() && part.posting_attributes.empty() && part.subconto_kinds.empty()) {
    return;
  }
  AccountingTexts(index, model, objects, accounting, candidates, mxl_as_is, lenient).run();
}

}  // namespace pelmora77::configuration_materializer
