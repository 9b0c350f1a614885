// The document tables a journal read opens, each once per read: the header and lines tables
// whose rows the journal's selection filters test. When the read seeks by index and a table's
// IDDOC column has the journal's IDDOC shape, the process-wide equality index of that column is
// built with the first open, so that the later seeks by identity are served from it.
//
// Promises: a table that cannot be indexed stays usable by full scan (the failure is counted,
// not raised); opening a table passes the table reader's failures up.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "storage/dbf/dbf_table.h"

namespace pelmora77::data {

struct CachedDocumentTable {
  database::Table table;  // with its rows
  bool indexed = false;   // the IDDOC equality index is built
};

struct DocumentTableCache {
  bool indexed_seeks = false;
  uint16_t journal_identity_width = 9;  // the width of the journal's IDDOC
  std::map<std::u16string, CachedDocumentTable> tables;
  uint32_t opens = 0;
  uint32_t index_failures = 0;
};

// The table at the path, opened (and indexed when asked) on first use.
CachedDocumentTable& cached_document_table(DocumentTableCache& cache, const std::u16string& path);
// A table opened earlier; "invalid map<K, T> key" for a path never opened.
const CachedDocumentTable& opened_document_table(const DocumentTableCache& cache,
                                                 const std::u16string& path);

}  // namespace pelmora77::data
