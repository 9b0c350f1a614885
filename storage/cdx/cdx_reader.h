// Indexed reads of CDX files: listing the tags, seeking the keys that begin with a prefix (one
// or many prefixes), and walking a key range upwards or downwards, delivering record numbers in
// batches or as one page. Reads are page by page (1024-byte headers, 512-byte nodes); nothing
// else of a file is loaded. Every walk is bounded by the number of pages in the file, so a
// damaged file fails with "invalid CDX: ..." instead of looping or reading outside it.
//
// With a reader cache open on the thread (CdxReadStats, cdx_reader_cache.h) files, tag lists and
// parsed pages are reused; without one every call opens and parses afresh.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "storage/cdx/cdx_file_stream.h"

#include "storage/cdx/cdx_format.h"

namespace pelmora77::database {

struct CdxTagMetadata {
  std::string name;
  std::string key_expression;
  std::string filter_expression;
  uint32_t header_offset = 0;
  uint32_t root = 0;
  uint16_t key_length = 0;
  uint8_t options = 0;
  bool descending = false;
};

struct CdxSeekPage {
  std::vector<uint32_t> records;      // this page's record numbers, in walk order
  std::vector<CdxLeafEntry> entries;  // every matching entry met, skipped ones included
  CdxKey last_key;                    // key of the last element of entries
  uint64_t match_count = 0;
  bool more = false;
  uint32_t pages_read = 0;
};

using CdxRecordBatch = std::vector<uint32_t>;
using CdxRangeVisitor = std::function<bool(const CdxRecordBatch&)>;
using CdxRangeSink = std::function<void(const CdxRecordBatch&)>;

std::vector<CdxTagMetadata> read_cdx_tags(const std::filesystem::path& path);

CdxSeekPage seek_cdx_prefix(const std::filesystem::path& path, const std::string& tag_name,
                            const CdxKey& prefix, uint64_t skip, uint32_t limit, bool count_all,
                            bool records_only = false);

// One page per prefix, in the order given; prefixes of one length are answered in one pass.
std::vector<CdxSeekPage> scan_cdx_pages(const std::filesystem::path& path,
                                        const std::string& tag_name,
                                        const std::vector<CdxKey>& prefixes, uint64_t skip,
                                        uint32_t limit, bool count_all, bool records_only = false);

// Entries with lower <= key < upper (no upper limit when upper is empty). Never uses the cache.
CdxSeekPage read_cdx_range_page(const std::filesystem::path& path, const std::string& tag_name,
                                const CdxKey& lower, const CdxKey& upper, uint64_t skip,
                                uint32_t limit, bool count_all, bool records_only = false,
                                bool descending = false);

// Walks the range and hands the visitor consecutive batches of at most batch_size records;
// true when the walk reached the end of the range, false when the visitor stopped it.
bool scan_cdx_range(const std::filesystem::path& path, const std::string& tag_name,
                    const CdxKey& lower, const CdxKey& upper, uint32_t batch_size,
                    const CdxRangeVisitor& visitor, bool descending);

// The same with a visitor that never stops the walk.
void scan_cdx_range_to_end(const std::filesystem::path& path, const std::string& tag_name,
                           const CdxKey& lower, const CdxKey& upper, uint32_t batch_size,
                           const CdxRangeSink& visitor, bool descending);

template <typename Visitor>
requires std::is_void_v<std::invoke_result_t<Visitor&, const CdxRecordBatch&>>
void scan_cdx_range(const std::filesystem::path& path, const std::string& tag_name,
                    const CdxKey& lower, const CdxKey& upper, uint32_t batch_size,
                    Visitor&& visitor, bool descending) {
  scan_cdx_range_to_end(path, tag_name, lower, upper, batch_size,
                        CdxRangeSink(std::forward<Visitor>(visitor)), descending);
}

}  // namespace pelmora77::database
