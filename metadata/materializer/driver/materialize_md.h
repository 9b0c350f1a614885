// The materialization of a parsed configuration file: the application model decoded from the
// main metadata text and completed by every decoder (charts of accounts, user interfaces,
// rights), the list of applied objects, the interface names and, when asked, the plan of the
// source tree with every file's stream and transformation.
//
// Promises:
//  - the order of decoding is fixed and the plan does not depend on thread timing: the two
//    scans of the metadata text run beside the model parse, objects and unclaimed streams are
//    exported on all processors and merged in index order;
//  - every failure is a configuration_materializer::Failure; the result is filled only at the
//    end, so a failed or cancelled call leaves it as it was;
//  - the decoded model passes the completeness check (objects, task, accounting, interfaces,
//    journals, list-form authorities) or the call fails with the rule that did not hold.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "metadata/compound/compound_document.h"
#include "metadata/materializer/candidate/candidate_set.h"
#include "metadata/materializer/candidate/src_candidate_writer.h"
#include "metadata/model/application_model.h"

namespace pelmora77::configuration_materializer {

struct Materialization {
  CandidateSet candidate;  // no files when the plan was not asked for
  application::ApplicationModel model;
  std::vector<application::MetadataObject> objects;
  std::vector<std::u16string> interfaces;
};

inline constexpr char16_t kMainMetadataStream[] = u"Metadata/Main MetaData Stream";

// mxl_as_is takes form files as stored; lenient accepts unreadable profiles and does not ask the
// interface planner to accept every chain; source_label ("MD:" + digest) goes into the list-form
// authorities; stats (may be null) receives the durations; cancel (may be null) is observed
// before each object and each unclaimed stream and after each parallel phase.
void materialize_md(Materialization& result, const compound_document::Document& document,
                    bool mxl_as_is, bool lenient, const std::u16string& source_label,
                    ProjectionStats* stats, bool write_candidate, const std::atomic<bool>* cancel);

// "cancelled" when the flag is present and set.
void check_cancelled(const std::atomic<bool>* cancel);

}  // namespace pelmora77::configuration_materializer
