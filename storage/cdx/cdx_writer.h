// Writes a complete CDX file anew from a template (which supplies the tags: names, expressions,
// key lengths, options and header bytes) and a producer (which supplies every entry of each
// tag). Every tree, the tag directory included, is built from scratch: leaves filled greedily
// left to right, interior levels balanced, pages numbered leaves first and the root last.
// The leaf packing, filling rules, leaf encoder and byte helpers, shared with the page patcher,
// are in cdx_writer_internal.h. A failed write leaves a partial output on disk that the caller must
// discard.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/cdx/cdx_reader.h"

namespace pelmora77::database {

struct CdxTagEntries {
  std::string name;
  std::vector<CdxLeafEntry> entries;  // any order; keys of exactly the tag's key length
};

using CdxTagProducer = std::function<CdxTagEntries(const CdxTagMetadata&)>;

void write_cdx(const std::filesystem::path& template_path, const std::filesystem::path& output_path,
               const CdxTagProducer& producer);

}  // namespace pelmora77::database
