// Projects the accounting part of a configuration file into the application model: charts of
// accounts with their accounts, parents and analytics, posting attributes and predefined posting
// fields, subconto kinds, the list forms of accounts, postings and operations, the accounting
// parameters, the readiness flags and one accounting identity record per entity. Every row is
// checked against its fixed shape, and every accounting identifier may stand for one full name
// only.
//
// Failures are configuration_materializer::Failure records ("mms_accounting_schema",
// "mms_reference_unresolved", "mms_reference_kind_conflict", "mms_account_activity_invalid",
// "mms_account_parent_unresolved", "mms_account_ancestry_invalid",
// "mms_accounting_identity_conflict"); a number that is not decimal aborts with the standard
// conversion error ("invalid stoi argument", ...). A failure leaves the model partly filled:
// the caller drops it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "metadata/materializer/objects/mms_records.h"
#include "metadata/model/application_model.h"

namespace pelmora77::configuration_materializer {

// The label every record and diagnostic of the projection carries.
inline constexpr char16_t kAccountingDiagnosticLabel[] = u"1Zu7.MD:Metadata/Main MetaData Stream";

void project_chart_of_accounts(application::ApplicationModel& model,
                               const std::vector<application::MetadataObject>& objects,
                               const AccountingSource& accounting, const std::u16string& mms_text,
                               const std::u16string& source_label);

// One accounting field row (at least 11 texts) as an attribute; its aggregate identifier is
// resolved through the identity map of build_identity_map.
application::MetadataParameter accounting_field_to_attribute(
    const MmsRow& row, const std::map<std::u16string, std::u16string>& identity_map);

// Appends the identity record unless the identifier is empty or already stands for this name.
void record_accounting_identity(application::AccountingDefinition& accounting,
                                const std::u16string& id, const std::u16string& full_name,
                                int32_t entity_kind, const std::u16string& owner,
                                const std::u16string& name);

}  // namespace pelmora77::configuration_materializer
