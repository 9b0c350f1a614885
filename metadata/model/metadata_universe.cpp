// Construction and look-ups of the metadata universe.
#include "metadata/model/metadata_universe.h"

namespace pelmora77::metadata {

using namespace application;

namespace {

const std::vector<SelectionCriterionDefinition> kNoCriteria;

std::u16string object_key(std::u16string_view kind, std::u16string_view name) {
  std::u16string key;
  key.reserve(kind.size() + 1 + name.size());
  key.append(kind);
  key.push_back(u'\n');
  key.append(name);
  return key;
}

bool accounting_indexed(const ApplicationModel& model) {
  return model.accounting_present || !model.accounting.identities.empty();
}

}  // namespace

MetadataUniverse::MetadataUniverse(const ApplicationModel* model) : model_(model) { build(); }

void MetadataUniverse::rebind_model(const ApplicationModel* model) {
  // The new model may be the old one moved in memory or another model altogether; rebuilding
  // costs one pass and never leaves a pointer into storage the old model owned.
  *this = MetadataUniverse(model);
}

template <typename T>
void MetadataUniverse::index_name(NameIndex<T>& index, const std::u16string& key, const T* target) {
  if (key.empty() || target == nullptr) return;
  index.emplace(key, target);  // a key already present keeps its first target
}

template <typename T>
const T* MetadataUniverse::find_in_index(const NameIndex<T>& index, std::u16string_view key) {
  const auto found = index.find(key);
  return found == index.end() ? nullptr : found->second;
}

void MetadataUniverse::index_object(const MetadataObject& object) {
  objects_.push_back(&object);
  index_name(object_index_, object_key(object.kind, object.id), &object);
  index_name(object_index_, object_key(object.kind, object.name), &object);
  if (object.kind == u"catalog") {
    catalogs_.push_back(&object);
    index_name(catalog_index_, object.id, &object);
    index_name(catalog_index_, object.name, &object);
  } else if (object.kind == u"document") {
    documents_.push_back(&object);
    index_name(document_index_, object.id, &object);
    index_name(document_index_, object.name, &object);
  }
  for (const FormEntry& form : object.form_designations.forms) {
    forms_.push_back({object.kind, object.id, form.id, 0});
  }
  if (!object.main_form_id.empty())
    forms_.push_back({object.kind, object.id, object.main_form_id, 1});
}

void MetadataUniverse::index_accounting(const ApplicationModel& model) {
  if (!accounting_indexed(model)) return;
  accounting_ = &model.accounting;
  for (const AccountingIdentity& identity : model.accounting.identities) {
    index_name(identity_index, identity.id, &identity);
    index_name(identity_index, identity.identity, &identity);
  }
  for (const ChartOfAccountsDefinition& chart : model.accounting.charts) {
    index_name(chart_index_, chart.id, &chart);
    index_name(chart_index_, chart.chart_code, &chart);
    for (const AccountDefinition& account : chart.accounts) {
      index_name(account_index_, account.id, &account);
      index_name(account_index_, chart.chart_code + u"." + account.account_code, &account);
    }
  }
}

void MetadataUniverse::build() {
  indexed_ = model_ != nullptr && model_->indexable;
  if (!indexed_) return;
  const ApplicationModel& model = *model_;
  for (const MetadataObject& object : model.objects) index_object(object);
  for (const FormEntry& form : model.accounting.form_designations.forms) {
    forms_.push_back({u"account", model.accounting.form_designations.object_name, form.id, 0});
  }
  for (const JournalDefinition& journal : model.journals) {
    journals_.push_back(&journal);
    index_name(journal_index_, journal.id, &journal);
    index_name(journal_index_, journal.name, &journal);
  }
  for (const EnumerationDefinition& enumeration : model.enumerations) {
    enumerations_.push_back(&enumeration);
    index_name(enumeration_index_, enumeration.id, &enumeration);
    index_name(enumeration_index_, enumeration.name, &enumeration);
  }
  for (const ConstantDefinition& constant : model.constants) {
    constants_.push_back(&constant);
    index_name(constant_index_, constant.id, &constant);
    index_name(constant_index_, constant.name, &constant);
  }
  index_accounting(model);
  for (const SubcontoKindDefinition& kind : model.accounting.subconto_kinds) {
    index_name(subconto_kind_index_, kind.id, &kind);
    index_name(subconto_kind_index_, kind.name, &kind);
  }
  for (const InterfaceDefinition& interface_definition : model.interfaces) {
    interfaces_.push_back(&interface_definition);
    index_name(interface_index, interface_definition.name, &interface_definition);
    index_name(interface_index, interface_definition.caption, &interface_definition);
  }
  for (const ModuleEntry& module : model.modules) {
    if (module.module_name.empty()) continue;
    modules_.push_back(&module);
    index_name(module_index, module.module_name, &module);
  }
  for (const RightsDefinition& rights : model.rights) {
    if (rights.name.empty()) continue;
    rights_.push_back(&rights);
    index_name(rights_index_, rights.name, &rights);
  }
}

std::u16string_view MetadataUniverse::task_identifier() const {
  return indexed_ ? std::u16string_view(model_->task.identifier) : std::u16string_view();
}

std::u16string_view MetadataUniverse::task_comment() const {
  return indexed_ ? std::u16string_view(model_->task.comment) : std::u16string_view();
}

const std::vector<MetadataParameter>* MetadataUniverse::common_document_attributes() const {
  return model_ == nullptr ? nullptr : &model_->common_attributes;
}

const std::vector<SelectionCriterionDefinition>* MetadataUniverse::selection_criteria() const {
  return indexed_ ? &model_->selection_criteria : &kNoCriteria;
}

const MetadataObject* MetadataUniverse::find_catalog(const char16_t* name, size_t length) const {
  return find_in_index(catalog_index_, {name, length});
}

const MetadataObject* MetadataUniverse::find_document(const char16_t* name, size_t length) const {
  return find_in_index(document_index_, {name, length});
}

const MetadataObject* MetadataUniverse::find_object(const char16_t* kind, size_t kind_length,
                                                    const char16_t* name,
                                                    size_t name_length) const {
  return find_in_index(object_index_, object_key({kind, kind_length}, {name, name_length}));
}

const JournalDefinition* MetadataUniverse::find_journal(const char16_t* name, size_t length) const {
  return find_in_index(journal_index_, {name, length});
}

const EnumerationDefinition* MetadataUniverse::find_enumeration(const char16_t* name,
                                                                size_t length) const {
  return find_in_index(enumeration_index_, {name, length});
}

const ConstantDefinition* MetadataUniverse::find_constant(const char16_t* name,
                                                          size_t length) const {
  return find_in_index(constant_index_, {name, length});
}

const RightsDefinition* MetadataUniverse::find_rights(const char16_t* name, size_t length) const {
  return find_in_index(rights_index_, {name, length});
}

const ChartOfAccountsDefinition* MetadataUniverse::find_chart_of_accounts(const char16_t* name,
                                                                          size_t length) const {
  return find_in_index(chart_index_, {name, length});
}

const AccountDefinition* MetadataUniverse::find_account(const char16_t* chart, size_t chart_length,
                                                        const char16_t* account,
                                                        size_t account_length) const {
  const std::u16string_view account_text(account, account_length);
  if (const AccountDefinition* by_id = find_in_index(account_index_, account_text)) return by_id;
  std::u16string key(chart, chart_length);
  key.push_back(u'.');
  key.append(account_text);
  return find_in_index(account_index_, key);
}

const SubcontoKindDefinition* MetadataUniverse::find_subconto_kind(const char16_t* name,
                                                                   size_t length) const {
  return find_in_index(subconto_kind_index_, {name, length});
}

const ChartOfAccountsDefinition* MetadataUniverse::resolve_chart_of_accounts(const char16_t* name,
                                                                             size_t length) const {
  if (model_ == nullptr) return nullptr;
  return model_->find_chart_of_accounts(std::u16string(name, length));
}

const UniverseFormEntry* MetadataUniverse::find_form(const char16_t* kind, size_t kind_length,
                                                     const char16_t* owner, size_t owner_length,
                                                     int32_t from_main_form_id) const {
  const MetadataObject* object = find_object(kind, kind_length, owner, owner_length);
  if (object == nullptr) return nullptr;
  const std::u16string_view kind_text(kind, kind_length);
  const std::u16string_view owner_text(owner, owner_length);
  for (const UniverseFormEntry& entry : forms_) {
    if (entry.owner_kind != kind_text || entry.owner_name != owner_text ||
        entry.from_main_form_id != from_main_form_id) {
      continue;
    }
    if (from_main_form_id != 0 || entry.form_name == object->main_form_name) return &entry;
  }
  return nullptr;
}

std::pair<int32_t, size_t> MetadataUniverse::definition_count(int32_t kind_code) const {
  const std::pair<int32_t, size_t> unavailable{1, 0};
  if (!indexed_) return unavailable;
  const ApplicationModel& model = *model_;
  switch (kind_code) {
    case 0:
      return {0, catalogs_.size()};
    case 1:
      return {0, documents_.size()};
    case 2:
      return {0, journals_.size()};
    case 3:
      return model.constants_loaded ? std::pair<int32_t, size_t>{0, constants_.size()}
                                    : unavailable;
    case 4:
      return {0, enumerations_.size()};
    case 5:
      return model.accounting_present
                 ? std::pair<int32_t, size_t>{0, model.accounting.identities.size()}
                 : unavailable;
    case 6:
      return {0, forms_.size()};
    case 7:
      return {0, interfaces_.size()};
    case 8:
      return model.rights_loaded ? std::pair<int32_t, size_t>{0, rights_.size()} : unavailable;
    case 9:
      return model.modules_complete ? std::pair<int32_t, size_t>{0, modules_.size()} : unavailable;
    default:
      return unavailable;
  }
}

}  // namespace pelmora77::metadata
