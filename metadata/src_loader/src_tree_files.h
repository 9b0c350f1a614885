// The files of the source tree that describe what the object list only declares: constants,
// enumerations, numberers, common document fields, document selection criteria and the task
// description; and the two node readers that the accounting structure reader uses.
//
// Each reader appends to the model and answers true or false without a message (the loader names
// the file); optional files that are missing leave diagnostics instead. Nothing throws.
#pragma once

#include <string>
#include <vector>

#include "metadata/model/application_model.h"
#include "metadata/source/src_workspace.h"
#include "metadata/src_loader/src_identity_index.h"
#include "metadata/src_model/src_property_tree.h"

namespace pelmora77::application {

// "Константы/Константы.mdp": one definition per declared constant (defaults without the file).
bool read_src_constants(source::SrcWorkspace& tree, const SrcIdentityIndex& index,
                        ApplicationModel* model);

// "Нумераторы/Нумераторы.mdp": every declared numberer must be described.
bool read_src_numberers(source::SrcWorkspace& tree, const SrcIdentityIndex& index,
                        ApplicationModel* model);

// "Перечисления/Перечисления.mdp": the enumerations it describes (all declared ones without it).
bool read_src_enumerations(source::SrcWorkspace& tree, const SrcIdentityIndex& index,
                           ApplicationModel* model);

// "ОбщиеПоляДокументов/ОбщиеПоляДокументов.mdp": types and properties of the common attributes.
bool read_src_common_document_fields(source::SrcWorkspace& tree, ApplicationModel* model);

// "ГрафыОтбораДокументов/ГрафыОтбораДокументов.mdp": every declared criterion with its links.
bool read_src_selection_criteria(source::SrcWorkspace& tree, const SrcIdentityIndex& index,
                                 ApplicationModel* model);

// "ОписаниеКонфигурации.mdp": identifier, comment and rounding mode; false only without a model.
bool read_src_task_description(source::SrcWorkspace& tree, ApplicationModel* model);

// One attribute of the accounting structure from its node; `accounting_class` as
// find_accounting_identity takes it. True when the attribute ends with a type.
bool read_accounting_attribute_node(const SrcPropertyNode& node, const std::u16string& resource,
                                    const ApplicationModel& model, MetadataParameter* attribute,
                                    int32_t accounting_class);

// The "Представление" children of a node appended as presentation fields.
bool read_presentation_fields_node(const SrcPropertyNode& node, const std::u16string& resource,
                                   const ApplicationModel& model,
                                   std::vector<AccountingFieldBinding>* fields);

}  // namespace pelmora77::application
