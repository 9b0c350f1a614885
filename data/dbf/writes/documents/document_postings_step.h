// The postings step of a document write: runs the write's accounting postings writer for one
// document and keeps track of whether any postings write of the whole write replaced postings,
// which decides whether the accounting selections are rebuilt afterwards.
#pragma once

#include "data/dbf/writes/documents/document_header_write.h"

namespace pelmora77::data {

// Runs context.write_accounting_postings(context, document, document.postings_changed); then
// sets context.accounting_selections_needed when document.postings_changed is set, and returns
// it. Throws "document postings writer is missing" without a writer, "document postings write
// failed" when the writer answers false (the flag is then left as it was), and the writer's own
// failures.
bool write_document_postings_step(DocumentWriteContext& context, const DocumentPostings& document);

}  // namespace pelmora77::data
