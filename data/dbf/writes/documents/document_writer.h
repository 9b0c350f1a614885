// The provider's own document writer, used when no native backend is attached: creates and
// saves documents (header, journal row, lines, the accounting operation row of documents that
// keep one, the saved operation header), writes a standalone operation with its movements,
// switches the activity of a document's postings (the posting toggle) and deletes a document
// for good with everything that belongs to it. Delete marks go to the own delete-mark writer.
// Posting and unposting are answered "Закрыто".
//
// Every write loads the tables it needs as storage images, checks the request and the stored
// document before anything changes, and commits every changed image and side file in one file
// transaction, whose check of the bytes captured at load time catches a concurrent change; the
// document is then read back.
//
// Promises: never throws; every outcome is the MutationResult. A refusal or failure leaves every
// table and side file as it was; `committed` is set only when the commit succeeded but the
// read-back did not confirm it.
#pragma once

#include "data/dbf/provider/provider_records.h"
#include "data/dbf/writes/mutation_records.h"
#include "data/object_runtime/object_mutation_context.h"

namespace pelmora77::data {

class DbfApplicationDataProvider;

void write_document(DbfApplicationDataProvider& provider, MutationResult& result,
                    const DocumentMutationRequest& request,
                    const object_runtime::ObjectMutationContext& context);

// The seed cache of saved operation headers is on unless PELMORA77_OPERATION_SEED_CACHE is
// exactly "0".
bool operation_seed_cache_enabled();

}  // namespace pelmora77::data
