// The document relations read of the DBF provider: for a list of candidate documents, which of
// them refer to a given document through a relation field (a header attribute, a table-part
// attribute or a common document attribute kept in the journal), and, as a by-product, whether
// each was found in the journal, is posted and is marked for deletion. Kinds that cannot be
// answered safely from the tables are left unresolved for the caller's own check.
//
// The read itself is DbfApplicationDataProvider::match_document_relations; this header holds its
// result and the statistics line it reports.
#pragma once

#include <string>
#include <vector>

#include "data/dbf/reads/relations/relation_rows.h"
#include "storage/cdx/cdx_reader_cache.h"

namespace pelmora77::data {

struct DocumentRelationMatches {
  bool succeeded = true;
  std::vector<DocumentRelationMatch> matches;  // one per candidate, in candidate order
  std::u16string code = u"unsupported";
  std::u16string message;
};

// A failed read: not succeeded, no entries, the code and the message.
DocumentRelationMatches make_relation_failure(std::u16string code, std::u16string message = {});

// "document_relations_read_shape;cached_sources=...;...;cdx_node_misses=..." of a read.
std::string describe_relation_read_shape(const RelationReadCounters& counters,
                                         const database::CdxReadCounters& cdx);

// Whether the raw-byte relation certificate is on: off only when PELMORA77_RELATION_SOURCE_
// CERTIFICATE holds exactly "0".
bool relation_certificate_enabled();

}  // namespace pelmora77::data
