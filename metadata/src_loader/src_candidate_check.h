// The check of a candidate source tree written from a configuration file, before the full load:
// the object list, the structures of catalogs, documents and journals, the common document
// fields, the journals and the description files, read sequentially into a scratch model. Its
// messages name the failed area in words that the writer of the candidate looks for.
#pragma once

#include "metadata/model/application_model.h"
#include "metadata/source/src_workspace.h"

namespace pelmora77::application {

// Success is the model's `indexable`; a failure leaves one message in `status_text`.
void check_src_candidate_index(ApplicationModel& model, source::SrcWorkspace& context);

}  // namespace pelmora77::application
