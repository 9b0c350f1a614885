// The reader's building blocks that the CDX writer, the reader cache and the page patcher share:
// bounded reads of a file's bytes, tag headers, nodes and the directory, the descent to a leaf,
// and the one place that opens a CDX file for reading. Not part of the storage library's
// interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "storage/cdx/cdx_file_stream.h"
#include "storage/cdx/cdx_format.h"
#include "storage/cdx/cdx_page_view_internal.h"
#include "storage/cdx/cdx_reader.h"

namespace pelmora77::database {

// Exactly `length` bytes at `offset`; raises `message` as invalid CDX when the range lies
// outside the file or the read comes up short. A position hint that says the stream already
// stands at `offset` saves the seek; it is updated to the end of the read.
std::vector<uint8_t> read_cdx_bytes(std::istream& stream, uint64_t file_size, uint64_t offset,
                                    uint32_t length, const std::string& message,
                                    std::optional<uint64_t>* position_hint = nullptr);
uint64_t cdx_file_size(std::istream& stream);
CdxTagHeader read_cdx_tag_header(std::istream& stream, uint64_t file_size, uint64_t offset);

// The checked node page at `page`: a page held by the thread's current cached reader when the
// stream is that reader's own and the page is held, else the page read into `storage` (and
// offered to that reader's cache). A page read from the file is checked whole, leaf entries
// included, before anything uses it.
CdxPageView read_cdx_page(std::istream& stream, uint64_t file_size, uint32_t page,
                          const CdxTagHeader& header, CdxPageBytes& storage);
// The same page parsed into `storage`.
const CdxNode& read_cdx_node(std::istream& stream, uint64_t file_size, uint32_t page,
                             const CdxTagHeader& header, CdxNode& storage);
std::vector<CdxDirectoryEntry> read_cdx_directory(std::istream& stream, uint64_t file_size,
                                                  const CdxTagHeader& directory);

// The leaf where the walk for `key` starts, or 0 when every key of the tag is smaller. With a
// fence, it receives the smallest separator at or above the key that the descent looked at.
// The leaf's page is handed back in `leaf` (its bytes in `storage` or held by the reader cache)
// so that the walk that follows need not read it again.
uint32_t find_cdx_leaf(std::istream& stream, uint64_t file_size, const CdxTagHeader& header,
                       const CdxKey& key, uint32_t& page_counter, CdxKey* fence,
                       CdxPageBytes& storage, CdxPageView& leaf);

// Directory header, directory walk, name match and tag header of one tag; refuses missing and
// descending tags.
CdxTagHeader resolve_cdx_tag(std::istream& stream, uint64_t file_size, const std::string& tag_name);

// Opens a CDX file for reading, shared with other readers and writers, and counts one open;
// throws "cannot open CDX: <path>".
CdxFileStream open_cdx_file(const std::filesystem::path& path);

// Pages a walk over a file of this size may visit.
uint64_t cdx_page_bound(uint64_t file_size);

}  // namespace pelmora77::database
