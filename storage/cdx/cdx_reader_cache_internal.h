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

// The pages of one file kept as they are on disk (512 bytes each, the most compact form of a
// node: a parsed leaf takes several times its page), found through a flat table indexed by page
// number, so that a lookup is one load and the index of a large table fits the budget.
class CdxPageTable {
 public:
  static constexpr uint32_t kPagesPerChunk = 64;

  // The page's bytes, or null when it is not held.
  const uint8_t* find(uint32_t page) const {
    if (page % kCdxPageSize != 0) return nullptr;
    const uint32_t index = page / kCdxPageSize;
    if (index >= slots_.size() || slots_[index] == 0) return nullptr;
    const uint32_t slot = slots_[index] - 1;
    return chunks_[slot / kPagesPerChunk].get() + (slot % kPagesPerChunk) * kCdxPageSize;
  }
  bool ready() const { return !slots_.empty(); }
  // The table for a file of this many bytes; the bytes the table itself takes.
  uint64_t prepare(uint64_t file_size);
  // Holds a copy of the page (which must not be held yet and lie inside the file); the bytes
  // it adds (a new chunk of pages, or nothing while the current chunk has room).
  uint64_t hold(uint32_t page, const uint8_t* bytes);
  // The bytes the next hold adds.
  uint64_t next_charge() const {
    return count_ % kPagesPerChunk == 0 ? uint64_t{kPagesPerChunk} * kCdxPageSize : 0;
  }
  bool holds_page_slot(uint32_t page) const {
    return page % kCdxPageSize == 0 && page / kCdxPageSize < slots_.size();
  }

 private:
  std::vector<uint32_t> slots_;  // page number -> slot + 1, 0 when not held
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  uint32_t count_ = 0;
};

// One tag of one file held open.
struct CdxTagReader {
  CdxFileStream stream;
  uint64_t file_size = 0;
  CdxTagHeader header;
  CdxPageTable pages;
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

// Page cache of a reader: find counts a hit or a miss and gives the page's bytes; admit keeps a
// copy of a page that passed its checks, or counts it when it does not fit the budget.
const uint8_t* find_cached_cdx_page(CdxTagReader& reader, uint32_t page);
void admit_cdx_page(CdxTagReader& reader, uint32_t page, const uint8_t* bytes);

// Tag list cache: a copy of the list cached for the path; admit stores one when it fits.
std::optional<std::vector<CdxTagMetadata>> find_cached_cdx_tags(const std::filesystem::path& path);
void admit_cdx_tags(const std::filesystem::path& path, const std::vector<CdxTagMetadata>& tags);

}  // namespace pelmora77::database
