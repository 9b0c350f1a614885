// The accounting selection rows of a document: 1SACCSEL holds one row per posting and account
// (with "*" in DT or KT for the side the account is on), 1SSBSEL one row per posting and
// distinct selectable subconto (kind, value). The document's rows are rebuilt from its current
// postings in 1SENTRY; either table may be absent and is then left alone.
#pragma once

#include <string>
#include <vector>

namespace pelmora77::application {
struct ApplicationModel;
}

namespace pelmora77::data {

namespace own_document_storage {
struct Image;
}

// The account and the accounts above it in its chart, as their 1SACCS ID bytes: the account's
// row names its chart (PLANID) and its definition (MDID, base 36); the definitions' parents are
// found by MDID among the rows of the same chart. Empty for a blank or zero identity; just the
// account when the chart keeps no PLANID and MDID. Throws "selection account is missing",
// "selection parent account is missing" and "selection account parent cycle".
std::vector<std::string> account_selection_chain(own_document_storage::Image& accounts,
                                                 const application::ApplicationModel& model,
                                                 const std::string& identity);

// Throws "missing DBF field: <name>", "prepared DBF field length mismatch" and the failures of
// the account chain.
void write_accounting_selection_rows(own_document_storage::Image* account_selection,
                                     own_document_storage::Image* subconto_selection,
                                     own_document_storage::Image& entries,
                                     own_document_storage::Image& accounts,
                                     const application::ApplicationModel& model,
                                     const std::string& identity);

}  // namespace pelmora77::data
