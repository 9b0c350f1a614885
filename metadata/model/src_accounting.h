// The accounting part of a model loaded from a source tree: the accounting parameters, posting
// and account attributes, subconto kinds and the charts of accounts with their accounts, read from
// the folder "ПараметрыБухгалтерии". Every chart, account and subconto kind read must have been
// declared by an accounting identity of the object list, and every declared one must be found.
//
// Promises:
//  - Nothing is thrown: a failure ends the read with false and, in the caller's error text,
//    "Src accounting: " and the phase that failed (for an account "счёт: <chart>.<account>").
//  - Missing optional inputs are diagnostics of the model, not failures.
//  - The model keeps what was added before a failure; the loader must not use a failed model.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "metadata/model/application_model.h"
#include "metadata/source/src_workspace.h"
#include "metadata/src_model/src_property_tree.h"
#include "metadata/src_model/src_text.h"

namespace pelmora77::application {

// What the accounting reader needs of the other tree readers, handed in by the loader: the tree's
// designation context, the reader of one accounting attribute node (posting attributes: class 4,
// account attributes: class 2), the reader of a list of presentation fields, and the builder of
// the two accounting journal objects (given the posting journal's list forms, the authority "Src"
// and the designation key).
struct SrcAccountingReaders {
  SrcDesignationContext designation;
  std::function<bool(const SrcPropertyNode& node, const std::u16string& resource,
                     const ApplicationModel& model, MetadataParameter& attribute,
                     int32_t accounting_class)>
      read_attribute_node;
  std::function<bool(const SrcPropertyNode& node, const std::u16string& resource,
                     const ApplicationModel& model, std::vector<AccountingFieldBinding>& fields)>
      read_presentation_fields;
  std::function<void(ApplicationModel& model, const std::vector<FormEntry>& posting_journal_forms,
                     const std::u16string& authority, const std::u16string& designation_key)>
      add_journal_objects;
};

bool read_src_accounting(source::SrcWorkspace& tree, ApplicationModel* model,
                         const SrcAccountingReaders& readers, std::u16string* error);

// The single child with that key must be a leaf "Да" or "Нет", which sets the flag; no such child,
// or several, leaves the flag and is true; anything else is false.
bool read_yes_no_property(const SrcPropertyNode& node, const std::u16string& key, bool& flag);

// Each account's effective analytics: its ancestors' from the top down, each account that
// declares its own replacing slots of the same subconto kind and adding the others, one that
// declares none clearing them. False for a missing parent or a cycle.
bool inherit_account_analytics(ChartOfAccountsDefinition& chart);

// Adds every standard accounting parameter that the accounting part lacks, with an empty value.
void declare_standard_accounting_parameters(ApplicationModel& model);

}  // namespace pelmora77::application
