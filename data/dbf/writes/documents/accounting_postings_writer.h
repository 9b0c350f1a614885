// The callable through which a document write hands a document's postings to the accounting
// postings writer, and the document record it receives. The writer replaces the document's
// stored postings and their totals inside the images of the write context; nothing reaches the
// disk before the write commits its images.
#pragma once

#include <functional>
#include <string>

namespace pelmora77::data {

struct DocumentWriteContext;

// The key by which the accounting tables find the document's rows.
struct DocumentAccountingLink {
  std::string identity;  // 9 bytes, as DOCID and IDDOC store them
  std::string date;      // "YYYYMMDD"
  std::string time;      // the journal row's TIME, 6 characters
};

// One postings write of a document.
struct DocumentPostings {
  DocumentAccountingLink link;
  // The request replaces the document's stored postings; after such a write the accounting
  // selections of the document must be rebuilt.
  bool postings_changed = false;
};

// (write context, document, replace the stored postings) -> false when the postings could not
// be written; the writer may also throw std::runtime_error.
using AccountingPostingsWriter =
    std::function<bool(DocumentWriteContext&, const DocumentPostings&, bool replace)>;

}  // namespace pelmora77::data
