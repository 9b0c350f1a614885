// The accounting postings writer: replaces the postings of one document inside the images of an
// open write. The document's stored entries are taken out of the totals and their 1SENTRY rows
// erased, the postings of the new snapshot become 1SENTRY rows (reusing the erased rows first)
// whose amounts go into 1SBKTTL and 1SBKTTLC, and the document's 1SOPER row is written, kept or
// erased. Only the images change; the caller commits them in one file transaction, or drops
// them after a failure (they are then partly changed).
#pragma once

#include <cstdint>
#include <string>

#include "data/dbf/writes/documents/accounting_postings_writer.h"
#include "data/dbf/writes/documents/document_header_write.h"
#include "data/dbf/writes/documents/operation_snapshot.h"

namespace pelmora77::application {
struct ApplicationModel;
}

namespace pelmora77::data {

struct PostingsWriteSwitches {
  bool replace = false;             // the document's stored entries are replaced or removed
  bool unpost = false;              // the snapshot must then carry no postings
  bool keep_operation_row = false;  // an existing operation row stays when none is written
};

// The stored account identity a posting side's account reference names: the second of exactly
// two words of its storage identity. Throws "accounting side has no typed account reference;
// kind=<k>;reference=<0|1>;empty=<0|1>", "accounting account storage identity is invalid" and
// "accounting account identity is empty".
std::string account_identity_of_side(const value::V7Value& value);

// Throws "accounting document link is not canonical", "accounting-complex-postings-unsupported:
// сложные проводки не поддерживаются", "existing accounting movements cannot be replaced by an
// empty posting snapshot", "unpost operation snapshot unexpectedly contains postings", "posting
// source did not request posting write", "accounting postings require a written operation",
// "accounting storage images are unavailable", the posting checks ("accounting posting has no
// account on either side", "accounting posting lacks amount", "unsupported non-empty accounting
// posting field: <name>", "accounting posting period invalid", ...) and the failures of the
// operation row and the totals.
void write_accounting_postings(const DocumentAccountingImages& images,
                               const application::ApplicationModel& model,
                               const DocumentAccountingLink& link,
                               const OperationSnapshot* snapshot, PostingsWriteSwitches switches);

}  // namespace pelmora77::data
