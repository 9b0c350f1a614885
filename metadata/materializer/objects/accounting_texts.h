// The accounting part of a configuration written out as texts of the source tree's folder
// ПараметрыБухгалтерии: the accounting parameters, one folder per chart of accounts with one file
// per account and an order file, the list forms of accounts, postings and operations with their
// form containers, and the typed cards of accounts and operations.
//
// Runs after the chart-of-accounts projection filled the model; only reads the model, the
// objects and the accounting rows. Failures are configuration_materializer::Failure records
// ("mms_reference_unresolved", "accounting_card_schema", "stream_missing", and those of the
// attribute rows, the form containers and the candidate set).
#pragma once

#include <string>
#include <vector>

#include "metadata/materializer/objects/mms_records.h"
#include "metadata/md/md_stream_index.h"
#include "metadata/model/application_model.h"

namespace pelmora77::configuration_materializer {

struct CandidateSet;

// Does nothing when the accounting part has no chart, no posting attribute and no subconto kind;
// the two switches go unchanged to every form container.
void export_accounting_texts(const StreamIndex& index, const application::ApplicationModel& model,
                             const std::vector<application::MetadataObject>& objects,
                             const AccountingSource& accounting, CandidateSet& candidates,
                             bool mxl_as_is, bool lenient);

// One line of a form role ("Основная форма", "Форма для выбора") of the parameters text: the
// bound account list form by its full name, or the designation text as stored when it names no
// form of the configuration; empty when the role designates no form.
std::u16string write_account_form_role(const std::u16string& title,
                                       const application::FormDesignationSlot& role,
                                       const application::FormDesignationSet& account_forms);

}  // namespace pelmora77::configuration_materializer
