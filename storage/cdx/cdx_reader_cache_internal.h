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
#include "storage/cdx/cdx_page_view_internal.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/cdx/cdx_reader_cache.h"

namespace pelmora77::database {

// The checked node pages of one tag, held as the file has them (512 bytes each, searched in
// place), found by page offset through an open-addressing table of 8-byte slots that is kept
// between a quarter and half full once it has grown. Pages are stored in small chunks, so a held
// page never moves while its reader lives.
class CdxHeldPages {
 public:
  const uint8_t* find(uint32_t page) const;
  // Holds a copy of the page's bytes unless the page is held already; returns the held bytes.
  const uint8_t* hold(uint32_t page, const uint8_t* bytes, bool& added);

 private:
  struct Slot {
    uint32_t page = 0;
    uint32_t number = 0;  // 1 + the page's place in the chunks; 0 for an empty slot
  };
  static_assert(sizeof(Slot) == 8, "the held-page charge counts 8-byte slots");
  static constexpr size_t kChunkPages = 8;

  void grow();
  const uint8_t* bytes_of(uint32_t number) const;

  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<CdxPageBytes[]>> chunks_;
  uint32_t count_ = 0;
};

// What holding one page adds to the bytes in use: the page and the four table slots it takes at
// most while the table is at least a quarter full (the first, smallest table and the part of a
// chunk not yet used are within the reader's own charge).
inline constexpr uint32_t kCdxHeldPageCharge = kCdxPageSize + 4 * 8;

// One tag of one file held open.
struct CdxTagReader {
  CdxFileStream stream;
  uint64_t file_size = 0;
  CdxTagHeader header;
  CdxHeldPages pages;
  uint32_t charge = 0;
};

inline constexpr uint32_t kCdxCacheBudget = 8u * 1024u * 1024u;
inline constexpr size_t kCdxCacheMaxReaders = 64;
inline constexpr size_t kCdxCacheMaxTagLists = 64;

struct CdxReaderCache {
  using ReaderKey = std::pair<std::filesystem::path, std::string>;
  std::map<ReaderKey, std::unique_ptr<CdxTagReader>> readers;
  // The reader acquired last, so that a run of operations on one tag finds it without building
  // a map key; cleared whenever readers are released.
  const ReaderKey* last_key = nullptr;
  CdxTagReader* last_reader = nullptr;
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

// Page cache of a reader: find counts a hit or a miss; admit holds a copy of a checked page and
// returns the held bytes, or null (counted) when it does not fit the budget.
const uint8_t* find_cached_cdx_page(CdxTagReader& reader, uint32_t page);
const uint8_t* admit_cdx_page(CdxTagReader& reader, uint32_t page, const CdxPageBytes& bytes);

// Tag list cache: a copy of the list cached for the path; admit stores one when it fits.
std::optional<std::vector<CdxTagMetadata>> find_cached_cdx_tags(const std::filesystem::path& path);
void admit_cdx_tags(const std::filesystem::path& path, const std::vector<CdxTagMetadata>& tags);

}  // namespace pelmora77::database
