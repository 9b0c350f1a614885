// The process's caches of CDX tag lists and key scans, one entry per index file. An entry is
// valid while the file's size and last write time equal its stamp; a different stamp starts the
// entry afresh. Files are read outside the cache's lock and the results stored afterwards, so
// concurrent misses may both read and the later store wins. Writers that patch an index file
// forget its entry, because a patch in place may keep both size and time unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/cdx/cdx_reader.h"

namespace pelmora77::data {

struct CdxRevision {
  uint64_t size = 0;
  uint64_t write_time = 0;
  bool operator==(const CdxRevision&) const = default;
};

// Throws "cannot stat CDX cache source" when the file cannot be measured.
CdxRevision stat_cdx_revision(const std::u16string& path);

// The tag directory of the file (copied out of the cache).
std::vector<database::CdxTagMetadata> cached_cdx_tags(const std::u16string& path);

// Record numbers of the tag's entries whose key begins with the key bytes, at most limit.
std::vector<uint32_t> cached_cdx_scan(const std::u16string& path, const std::string& tag_name,
                                      const std::string& key, uint32_t limit);

// One list of record numbers per key, in the order of the keys; the keys not cached are scanned
// in one pass over the tag. Throws "CDX batch result size mismatch" when the scan answers for
// another number of keys.
std::vector<std::vector<uint32_t>> cached_cdx_batch_scan(const std::u16string& path,
                                                         const std::string& tag_name,
                                                         const std::vector<std::string>& keys,
                                                         uint32_t limit);

void forget_cdx_cache(const std::u16string& path);

}  // namespace pelmora77::data
