// The posting toggle: switches a document's accounting postings off or on without rewriting
// them. The document's entries in 1SENTRY and its operation row in 1SOPER carry ACTIVE " " while
// the postings count and "*" while they are switched off; switching off takes every active entry
// out of the totals, switching on puts every switched-off entry back in, so that the totals
// always hold exactly the active entries.
#pragma once

#include <string>

#include "data/dbf/writes/documents/document_header_write.h"

namespace pelmora77::data {

// Throws "accounting operation is missing", "DBF record snapshot shape is invalid", "accounting
// storage images are unavailable" and the failures of the totals.
void prepare_posting_toggle(const DocumentAccountingImages& images, const std::string& identity);

}  // namespace pelmora77::data
