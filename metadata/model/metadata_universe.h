// The name index over one loaded ApplicationModel: every catalog, document, object, journal,
// enumeration, constant, interface, module, rights profile, accounting identity, chart, account
// and subconto kind by its exact id or name (no trimming, no folding), the flat lists of each
// kind, every form of every object, and the count and availability of each kind of definition.
//
// The universe holds plain pointers into the model's vectors: the model must outlive it. Built
// once, then read-only; any number of threads may look names up at once. A model whose
// indexable flag is false is not indexed: every look-up gives null, every count status 1.
//
// rebind_model always rebuilds the index over the given model, so a universe never keeps
// pointers into a model that was moved from or freed, whether the new model is the old one moved
// in memory or a freshly loaded one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "metadata/model/application_model.h"

namespace pelmora77::metadata {

struct UniverseFormEntry {
  std::u16string owner_kind;
  std::u16string owner_name;
  std::u16string form_name;
  int32_t from_main_form_id = 0;
};

template <typename T>
using NameIndex = std::map<std::u16string, const T*, std::less<>>;

class MetadataUniverse {
 public:
  explicit MetadataUniverse(const application::ApplicationModel* model);

  // Points the universe at another model object and rebuilds every list and map over it.
  void rebind_model(const application::ApplicationModel* model);

  const std::vector<const application::MetadataObject*>& objects() const { return objects_; }
  const std::vector<const application::MetadataObject*>& catalogs() const { return catalogs_; }
  const std::vector<const application::MetadataObject*>& documents() const { return documents_; }
  const std::vector<const application::JournalDefinition*>& journals() const { return journals_; }
  const std::vector<const application::EnumerationDefinition*>& enumerations() const {
    return enumerations_;
  }
  const std::vector<const application::ConstantDefinition*>& constants() const {
    return constants_;
  }
  const std::vector<UniverseFormEntry>& forms() const { return forms_; }
  const std::vector<const application::InterfaceDefinition*>& interfaces() const {
    return interfaces_;
  }
  const std::vector<const application::ModuleEntry*>& modules() const { return modules_; }
  const std::vector<const application::RightsDefinition*>& rights() const { return rights_; }

  const application::ApplicationModel* model() const { return model_; }
  bool indexed() const { return indexed_; }
  const application::AccountingDefinition* accounting() const { return accounting_; }
  std::u16string_view task_identifier() const;
  std::u16string_view task_comment() const;
  const std::vector<application::MetadataParameter>* common_document_attributes() const;
  const std::vector<application::SelectionCriterionDefinition>* selection_criteria() const;

  const application::MetadataObject* find_catalog(const char16_t* name, size_t length) const;
  const application::MetadataObject* find_document(const char16_t* name, size_t length) const;
  const application::MetadataObject* find_object(const char16_t* kind, size_t kind_length,
                                                 const char16_t* name, size_t name_length) const;
  const application::JournalDefinition* find_journal(const char16_t* name, size_t length) const;
  const application::EnumerationDefinition* find_enumeration(const char16_t* name,
                                                             size_t length) const;
  const application::ConstantDefinition* find_constant(const char16_t* name, size_t length) const;
  const application::RightsDefinition* find_rights(const char16_t* name, size_t length) const;
  const application::ChartOfAccountsDefinition* find_chart_of_accounts(const char16_t* name,
                                                                       size_t length) const;
  const application::AccountDefinition* find_account(const char16_t* chart, size_t chart_length,
                                                     const char16_t* account,
                                                     size_t account_length) const;
  const application::SubcontoKindDefinition* find_subconto_kind(const char16_t* name,
                                                                size_t length) const;
  // With the generic words, prefixes and fallbacks of the model query.
  const application::ChartOfAccountsDefinition* resolve_chart_of_accounts(const char16_t* name,
                                                                          size_t length) const;
  const UniverseFormEntry* find_form(const char16_t* kind, size_t kind_length,
                                     const char16_t* owner, size_t owner_length,
                                     int32_t from_main_form_id) const;
  // (status, count): status 0 available, 1 unavailable.
  std::pair<int32_t, size_t> definition_count(int32_t kind_code) const;

  // Convenience forms over whole texts.
  const application::MetadataObject* find_catalog(std::u16string_view name) const {
    return find_catalog(name.data(), name.size());
  }
  const application::MetadataObject* find_document(std::u16string_view name) const {
    return find_document(name.data(), name.size());
  }
  const application::MetadataObject* find_object(std::u16string_view kind,
                                                 std::u16string_view name) const {
    return find_object(kind.data(), kind.size(), name.data(), name.size());
  }
  const application::JournalDefinition* find_journal(std::u16string_view name) const {
    return find_journal(name.data(), name.size());
  }
  const application::EnumerationDefinition* find_enumeration(std::u16string_view name) const {
    return find_enumeration(name.data(), name.size());
  }
  const application::ConstantDefinition* find_constant(std::u16string_view name) const {
    return find_constant(name.data(), name.size());
  }
  const application::AccountDefinition* find_account(std::u16string_view chart,
                                                     std::u16string_view account) const {
    return find_account(chart.data(), chart.size(), account.data(), account.size());
  }

  // Read by their users directly.
  NameIndex<application::InterfaceDefinition> interface_index;
  NameIndex<application::ModuleEntry> module_index;
  NameIndex<application::AccountingIdentity> identity_index;

 private:
  void build();
  void index_object(const application::MetadataObject& object);
  void index_accounting(const application::ApplicationModel& model);
  template <typename T>
  static void index_name(NameIndex<T>& index, const std::u16string& key, const T* target);
  template <typename T>
  static const T* find_in_index(const NameIndex<T>& index, std::u16string_view key);

  const application::ApplicationModel* model_ = nullptr;
  bool indexed_ = false;
  std::vector<const application::MetadataObject*> catalogs_;
  std::vector<const application::MetadataObject*> documents_;
  std::vector<const application::MetadataObject*> objects_;
  std::vector<const application::JournalDefinition*> journals_;
  std::vector<const application::EnumerationDefinition*> enumerations_;
  std::vector<const application::ConstantDefinition*> constants_;
  const application::AccountingDefinition* accounting_ = nullptr;
  std::vector<UniverseFormEntry> forms_;
  std::vector<const application::ModuleEntry*> modules_;
  std::vector<const application::RightsDefinition*> rights_;
  std::vector<const application::InterfaceDefinition*> interfaces_;
  NameIndex<application::MetadataObject> catalog_index_;
  NameIndex<application::MetadataObject> document_index_;
  NameIndex<application::MetadataObject> object_index_;
  NameIndex<application::JournalDefinition> journal_index_;
  NameIndex<application::EnumerationDefinition> enumeration_index_;
  NameIndex<application::ConstantDefinition> constant_index_;
  NameIndex<application::RightsDefinition> rights_index_;
  NameIndex<application::ChartOfAccountsDefinition> chart_index_;
  NameIndex<application::AccountDefinition> account_index_;
  NameIndex<application::SubcontoKindDefinition> subconto_kind_index_;
};

}  // namespace pelmora77::metadata
