// Computes the byte ranges that turn an existing CDX file into one whose tags hold the given
// removals and insertions, without writing anything: a delta producer names each tag's changes,
// every changed tree is patched page by page, tag headers whose root moved are patched, and the
// directory's version counter goes up by one when anything changed. The result is ready for the
// base's file transaction: patches in ascending offset order, never overlapping, each below the
// original size carrying the source bytes it replaces, and a new size that is a multiple of 512
// and never below the original. A failure throws and leaves nothing behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/cdx/cdx_format.h"
#include "storage/cdx/cdx_reader.h"

namespace pelmora77::database {

// The changes of one tag: keys of exactly the tag's key length, record numbers other than 0.
struct CdxTagChanges {
  std::string name;  // may be empty when there are no changes
  std::vector<CdxLeafEntry> removals;
  std::vector<CdxLeafEntry> insertions;
};

struct CdxPagePatch {
  uint64_t offset = 0;
  std::vector<uint8_t> original;  // the source's bytes of the range; empty past original_size
  std::vector<uint8_t> bytes;     // 512 for a node page, 1024 for a header
};

struct CdxPatchSet {
  uint64_t original_size = 0;
  uint64_t new_size = 0;
  std::vector<CdxPagePatch> patches;  // ascending offsets, never overlapping, once finished
};

using CdxDeltaProducer = std::function<CdxTagChanges(const CdxTagMetadata&)>;

// Calls the producer once per tag in directory order. Errors inside a tag's tree come back as
// "invalid CDX: tag <name>: <inner error>"; errors of the producer propagate unchanged.
CdxPatchSet patch_cdx(const std::filesystem::path& source_path, const CdxDeltaProducer& producer);

}  // namespace pelmora77::database
