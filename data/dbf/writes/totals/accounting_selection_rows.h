// The accounting selection rows of a document: 1SACCSEL holds one row per posting and account
// (with "*" in DT or KT for the side the account is on), 1SSBSEL one row per posting and
// distinct selectable subconto (kind, value). The document's rows are rebuilt from its current
// postings in 1SENTRY; either table may be absent and is then left alone.
#pragma once

#include <string>

namespace pelmora77::application {
struct ApplicationModel;
}

namespace pelmora77::data {

namespace own_document_storage {
struct Image;
}

// Throws "missing DBF field: <name>", "prepared DBF field length mismatch" and
// "selection account is missing".
void write_accounting_selection_rows(own_document_storage::Image* account_selection,
                                     own_document_storage::Image* subconto_selection,
                                     own_document_storage::Image& entries,
                                     own_document_storage::Image& accounts,
                                     const application::ApplicationModel& model,
                                     const std::string& identity);

}  // namespace pelmora77::data
