// Streams of the configuration file that no decoder claims still reach the source tree: a user
// help text becomes "Описания\Описание.<object>.txt" (inflated), every other stream is copied
// byte for byte to "ДополнительныеПотокиMD\<8-digit number>.bin", and each gets one line of the
// remainder index.
//
// Each call reads the shared stream index without changing it and writes only its own line slot
// and the candidate set it is given, so calls for different streams may run on different
// workers, each with its own set. Failures of the stream access, the inflater, the canonical
// names and the candidate set pass through as configuration_materializer::Failure.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "metadata/md/md_stream_index.h"

namespace pelmora77::configuration_materializer {

struct CandidateSet;

struct StreamRemainderJob {
  const StreamIndex* index = nullptr;
  std::vector<std::u16string> streams;  // logical paths of the unclaimed streams
  std::vector<std::u16string> lines;    // sized like `streams`; line i belongs to stream i
};

void export_stream_remainder(StreamRemainderJob& job, size_t stream, CandidateSet& candidates);

}  // namespace pelmora77::configuration_materializer
