// The dialog forms of a configuration file in the source tree: for every catalog, document,
// journal, report and processing, the form containers that belong to it (main form, a catalog's
// group form, list forms) with their dialog, form module, worksheets, order file and profile,
// and a document's posting module.
//
// Promises:
//  - each object writes only into its own candidate set, so objects may be exported on
//    different threads; the stream index, model and object list are only read;
//  - every failure is a configuration_materializer::Failure and aborts the materialization.
#pragma once

#include <string>
#include <vector>

#include "metadata/materializer/candidate/candidate_set.h"
#include "metadata/md/md_stream_index.h"
#include "metadata/model/application_model.h"

namespace pelmora77::configuration_materializer {

struct ObjectFormJob {
  const StreamIndex* index = nullptr;
  const std::vector<application::MetadataObject>* objects = nullptr;
  std::vector<CandidateSet> candidates;  // one per object
  bool mxl_as_is = false;  // files as stored: no dialog check, no worksheet conversion
  bool lenient = false;    // an unreadable profile becomes an opaque file instead of a failure
};

// Every container of object i into job.candidates[i].
void export_object_forms(ObjectFormJob& job, size_t i);

// One container storage W ("…/WorkBook") into folder F ("\"-separated) of the set.
void export_form_container(const StreamIndex& index, const std::u16string& workbook,
                           const std::u16string& folder, CandidateSet& candidates, bool mxl_as_is,
                           bool lenient);

}  // namespace pelmora77::configuration_materializer
