// The plain records that travel from the object runtime, forms, the query executor and the
// runtime API into the provider: the key of an object, and the row-selection request of list,
// journal, candidate and object reads. Value types with member-wise copy and move.
//
// The selection request holds the members whose meaning is fixed today (the kind, the fields,
// the row limit, the journal period, the journal and document-kind modes and the identity-request
// switch); the reads that give the further members (filters, bookmarks, cursors) their meaning
// add them with their names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"

namespace pelmora77::data {

struct ObjectKey {
  std::u16string kind;               // "catalog", "document", ...
  std::u16string metadata_identity;  // identifier of the catalog or document kind
  std::u16string object_identity;    // storage identity ("dbf-id:...")
  std::u16string qualifier;          // carried and copied with the key
};

struct RecordSelectionRequest {
  std::u16string metadata_identity;  // of the object kind to read
  std::vector<field::LogicalFieldRef> fields;
  int32_t row_limit = -1;  // -1: no limit; the reference search asks for 256
  // The period of a journal read as date-time texts ("1900-01-01 00:00:00").
  std::u16string period_from;
  std::u16string period_to;
  // Read the journal with its membership (journal mode).
  bool journal_mode = false;
  // Set by the journal reads of the document reference search and of the query executor: read
  // the documents of the kind the request names (document-kind mode).
  bool journal_membership = false;
  // Set by candidate-style reads that want only the identities of the rows.
  bool identity_request = false;

  // Puts the leading members (kind, fields, row limit) back to their defaults.
  void init_head();
};

// The journal read of the document reference search: 256 rows over the whole calendar.
RecordSelectionRequest reference_search_journal_request(std::u16string metadata_identity);

}  // namespace pelmora77::data
