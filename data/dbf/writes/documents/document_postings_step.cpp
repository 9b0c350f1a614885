// The postings step of a document write.
#include "data/dbf/writes/documents/document_postings_step.h"

#include <stdexcept>

namespace pelmora77::data {

bool write_document_postings_step(DocumentWriteContext& context, const DocumentPostings& document) {
  if (!context.write_accounting_postings) {
    throw std::runtime_error("document postings writer is missing");
  }
  // A writer that did not write must not let the write go on as if the postings were in place.
  if (!context.write_accounting_postings(context, document, document.postings_changed)) {
    throw std::runtime_error("document postings write failed");
  }
  if (document.postings_changed) context.accounting_selections_needed = true;
  return context.accounting_selections_needed;
}

}  // namespace pelmora77::data
