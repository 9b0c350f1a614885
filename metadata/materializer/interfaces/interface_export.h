// Every user interface of the configuration file placed in the source tree: the interfaces of
// "UserDef/Page.1" decoded, their graph of main and subordinate interfaces checked, each given
// its folder under Интерфейсы (a subordinate inside its parent's folder), each chain accepted by
// the layout readers of the source tree, then their texts planned as candidate files and the
// interfaces entered into the configuration model.
//
// Promises:
//  - Nothing is added to the candidate set unless every interface decoded, rendered and (when
//    asked) was accepted; a failure is a configuration_materializer::Failure.
//  - The graph walk uses no call stack per level, so no chain of subordinates can exhaust it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "metadata/interfaces/interface_plan.h"
#include "metadata/materializer/candidate/candidate_set.h"
#include "metadata/md/md_stream_index.h"
#include "metadata/model/application_model.h"

namespace pelmora77::configuration_materializer {

using InterfacePlanList = std::vector<std::pair<std::u16string, interface_layout::InterfacePlan>>;

// The names of the interfaces in the order of "Container.Contents". With validate every chain
// must be accepted; plans, when given, receives every interface's plan; model, when given,
// receives every interface and the diagnostics of commands its reader did not recognise.
std::vector<std::u16string> export_user_interfaces(const StreamIndex& index,
                                                   CandidateSet& candidates, bool validate,
                                                   application::ApplicationModel* model,
                                                   bool write_files, InterfacePlanList* plans);

}  // namespace pelmora77::configuration_materializer
