// Objects for the two accounting journals, with their forms and designations.
#include "metadata/src_loader/accounting_journal_objects.h"

#include "metadata/model/form_designations.h"

namespace pelmora77::application {
namespace {

void init_designations(MetadataObject& object, const std::u16string& authority,
                       const std::u16string& designation_key, FormDesignationState state) {
  FormDesignationSet& set = object.form_designations;
  set.kind = object.kind;
  set.object_name = object.id;
  set.authority = authority;
  set.designation_key = designation_key;
  set.supported = true;
  set.main_form.state = state;
  set.choice_form.state = state;
}

}  // namespace

void add_accounting_journal_objects(ApplicationModel& model,
                                    const std::vector<FormEntry>& posting_forms,
                                    const std::u16string& authority,
                                    const std::u16string& designation_key) {
  static const std::u16string list_form = u"Бухгалтерия.Операция.ФормаСписка";
  const AccountingIdentity* list = nullptr;
  for (const auto& identity : model.accounting.identities) {
    if (identity.identity == list_form) {
      list = &identity;
      break;
    }
  }
  if (list != nullptr) {
    MetadataObject journal;
    journal.kind = u"accounting_operation_journal";
    journal.id = list->id;
    journal.name = u"Операция";
    journal.presentation = u"Журнал операций";
    journal.location = {list->source, list->ordinal};
    init_designations(journal, authority, designation_key, FormDesignationState::incomplete);
    const std::u16string prefix = list_form + u".Form.";
    for (const auto& identity : model.accounting.identities) {
      if (identity.identity.compare(0, prefix.size(), prefix) != 0 ||
          identity.identity.find(u'.', prefix.size()) != std::u16string::npos) {
        continue;
      }
      journal.form_designations.forms.push_back({identity.id,
                                                 identity.identity.substr(prefix.size()),
                                                 identity.identity,
                                                 {identity.source, identity.ordinal}});
    }
    for (const auto& parameter : model.accounting.parameters) {
      const bool main = parameter.name == u"Журнал операций..Основная форма";
      if (!main && parameter.name != u"Журнал операций..Форма выбора") continue;
      const std::u16string& value =
          parameter.display_value.empty() ? parameter.value : parameter.display_value;
      set_form_designation(journal.form_designations, main ? FormRole::main : FormRole::choice,
                           value, parameter.location);
    }
    apply_form_designations(journal);
    model.objects.push_back(std::move(journal));
  }
  if (posting_forms.empty()) return;
  MetadataObject journal;
  journal.kind = u"accounting_posting_journal";
  journal.id = u"src-accounting-posting";
  journal.name = u"Проводка";
  journal.presentation = u"Журнал проводок";
  journal.location = model.accounting.location;
  init_designations(journal, authority, designation_key, FormDesignationState::unsupported);
  for (const auto& form : posting_forms) {
    journal.form_designations.forms.push_back(
        {u"src-accounting-posting-form:" + form.name, form.name,
         u"Бухгалтерия.ФормыСпискаПроводок." + form.name, form.location});
  }
  model.objects.push_back(std::move(journal));
}

}  // namespace pelmora77::application
