// The cache behind CdxReadStats: the open readers and tag lists of the thread's scope, the
// reader the running operation uses, and the page and tag-list caches the reader consults. Not
// part of the storage library's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/cdx/cdx_format.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/cdx/cdx_reader_cache.h"

namespace pelmora77::database {

// One tag of one file held open.
struct CdxTagReader {
  CdxFileStream stream;
  uint64_t file_size = 0;
  CdxTagHeader header;
  std::map<uint32_t, CdxNode> pages;
  uint32_t charge = 0;
};

inline constexpr uint32_t kCdxCacheBudget = 8u * 1024u * 1024u;
inline constexpr size_t kCdxCacheMaxReaders = 64;
inline constexpr size_t kCdxCacheMaxTagLists = 64;

struct CdxReaderCache {
  std::map<std::pair<std::filesystem::path, std::string>, std::unique_ptr<CdxTagReader>> readers;
  std::map<std::filesystem::path, std::vector<CdxTagMetadata>> tag_lists;
  uint32_t bytes_in_use = 0;
  CdxReadCounters counters;
};

// The cached reader for the tag, or null without a cache or when it has no room.
CdxTagReader* acquire_cdx_reader(const std::filesystem::path& path, const std::string& tag_name);

// The cached reader whose operation runs on this thread, if any.
CdxTagReader* current_cdx_reader();

// Makes a reader current for the lifetime of the scope and restores the previous one after it.
class CurrentCdxReaderScope {
 public:
  explicit CurrentCdxReaderScope(CdxTagReader* reader);
  ~CurrentCdxReaderScope();
  CurrentCdxReaderScope(const CurrentCdxReaderScope&) = delete;
  CurrentCdxReaderScope& operator=(const CurrentCdxReaderScope&) = delete;

 private:
  CdxTagReader* previous_;
};

// Page cache of a reader: find counts a hit or a miss; admit moves the node into the cache and
// returns the cached copy, or null (counted) when it does not fit the budget.
const CdxNode* find_cached_cdx_node(CdxTagReader& reader, uint32_t page);
const CdxNode* admit_cdx_node(CdxTagReader& reader, uint32_t page, CdxNode& node);

// Tag list cache: a copy of the list cached for the path; admit stores one when it fits.
std::optional<std::vector<CdxTagMetadata>> find_cached_cdx_tags(const std::filesystem::path& path);
void admit_cdx_tags(const std::filesystem::path& path, const std::vector<CdxTagMetadata>& tags);

}  // namespace pelmora77::database
