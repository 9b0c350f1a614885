// The pictures of the configuration file carried into the source tree: gallery strips split
// into header, bitmap and tail; compressed pictures inflated and named by their signature;
// pictures stored under their own file names kept as they are. Every picture that is recognised
// is validated once; streams that are no recognisable picture are kept as opaque ".dat" files.
//
// Promises:
//  - Every file is added to the candidate set with its exact bytes, the stream's full path and
//    the word of the rule that produced it; a failure is a configuration_materializer::Failure,
//    and files added for earlier streams stay in the set for the caller.
//  - Nested storages cost no call stack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "metadata/materializer/candidate/candidate_set.h"
#include "metadata/md/md_stream_index.h"

namespace pelmora77::configuration_materializer {

// Names of the direct children of path whose entry type is type (1 storage, 2 stream), in the
// index's order.
std::vector<std::u16string> list_storage_children(const StreamIndex& index,
                                                  const std::u16string& path, uint8_t type);

// Every stream of the storage and its sub-storages, as files under folder.
void export_picture_storage(const StreamIndex& index, CandidateSet& candidates,
                            const std::u16string& storage_path, const std::u16string& folder);

}  // namespace pelmora77::configuration_materializer
