// The per-thread reader cache (cdx_reader_cache.h): readers, tag lists and held pages of one
// scope, charged against its budget, and the page table that finds a held page by its offset.
#include "storage/cdx/cdx_reader_cache.h"

#include <algorithm>

#include "storage/cdx/cdx_reader_cache_internal.h"
#include "storage/cdx/cdx_reader_internal.h"

namespace pelmora77::database {

namespace {

thread_local CdxReaderCache* thread_cache = nullptr;
thread_local CdxTagReader* thread_current_reader = nullptr;

uint64_t path_length(const std::filesystem::path& path) { return path.u16string().size(); }

uint64_t tag_list_charge(const std::filesystem::path& path,
                         const std::vector<CdxTagMetadata>& tags) {
  uint64_t charge = 152 + 2 * path_length(path) + 84 * tags.capacity();
  for (const CdxTagMetadata& tag : tags) {
    charge +=
        3 + tag.name.capacity() + tag.key_expression.capacity() + tag.filter_expression.capacity();
  }
  return charge;
}

bool fits_budget(const CdxReaderCache& cache, uint64_t charge) {
  return charge <= kCdxCacheBudget - cache.bytes_in_use;
}

void forget_last_reader(CdxReaderCache& cache) {
  cache.last_key = nullptr;
  cache.last_reader = nullptr;
}

// Releases the calling thread's cached readers whose key the predicate picks, counting each
// release; false (nothing released) without a cache or while an operation runs on a cached
// reader of this thread.
template <typename Pick>
bool release_readers_where(Pick&& pick) {
  if (thread_cache == nullptr || thread_current_reader != nullptr) return false;
  auto& readers = thread_cache->readers;
  forget_last_reader(*thread_cache);
  for (auto it = readers.begin(); it != readers.end();) {
    if (!pick(it->first)) {
      ++it;
      continue;
    }
    thread_cache->bytes_in_use -= it->second->charge;
    ++thread_cache->counters.reader_releases;
    it = readers.erase(it);
  }
  return true;
}

// Fibonacci hashing of the page offset; offsets of one file are mostly consecutive multiples of
// 512, which this spreads over the whole table.
size_t hash_page(uint32_t page, size_t mask) {
  return static_cast<size_t>((uint64_t{page} * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

CdxReadStats::CdxReadStats() {
  if (thread_cache != nullptr) return;
  thread_cache = new CdxReaderCache();
  owns_ = true;
}

CdxReadStats::~CdxReadStats() { close(); }

void CdxReadStats::close() {
  if (!owns_) return;
  owns_ = false;
  delete thread_cache;
  thread_cache = nullptr;
}

bool CdxReadStats::retain_only(const std::filesystem::path& path, const std::string& tag_name) {
  if (!owns_) return false;
  return release_readers_where([&](const CdxReaderCache::ReaderKey& key) {
    return key.first != path || key.second != tag_name;
  });
}

bool release_cdx_file_readers_except(const std::filesystem::path& path,
                                     const std::string& kept_tag) {
  return release_readers_where([&](const CdxReaderCache::ReaderKey& key) {
    return key.first == path && key.second != kept_tag;
  });
}

CdxReadCounters CdxReadStats::counters() const {
  if (!owns_ || thread_cache == nullptr) return {};
  return thread_cache->counters;
}

CdxTagReader* acquire_cdx_reader(const std::filesystem::path& path, const std::string& tag_name) {
  CdxReaderCache* cache = thread_cache;
  if (cache == nullptr) return nullptr;
  // Equal path texts are equal paths; other spellings of the same path go through the map.
  if (cache->last_key != nullptr && cache->last_key->second == tag_name &&
      cache->last_key->first.native() == path.native()) {
    ++cache->counters.reader_hits;
    return cache->last_reader;
  }
  auto key = std::make_pair(path, tag_name);
  if (auto found = cache->readers.find(key); found != cache->readers.end()) {
    ++cache->counters.reader_hits;
    cache->last_key = &found->first;
    cache->last_reader = found->second.get();
    return found->second.get();
  }
  ++cache->counters.reader_misses;
  const uint64_t charge = 33080 + 2 * path_length(path) + tag_name.size();
  if (cache->readers.size() >= kCdxCacheMaxReaders || !fits_budget(*cache, charge)) {
    ++cache->counters.admission_misses;
    return nullptr;
  }
  auto reader = std::make_unique<CdxTagReader>();
  reader->stream = open_cdx_file(path);
  ++cache->counters.reader_opens;
  reader->file_size = cdx_file_size(reader->stream);
  reader->header = resolve_cdx_tag(reader->stream, reader->file_size, tag_name);
  reader->charge = static_cast<uint32_t>(charge);
  cache->bytes_in_use += reader->charge;
  CdxTagReader* result = reader.get();
  const auto inserted = cache->readers.emplace(std::move(key), std::move(reader)).first;
  cache->last_key = &inserted->first;
  cache->last_reader = result;
  return result;
}

CdxTagReader* current_cdx_reader() { return thread_current_reader; }

CurrentCdxReaderScope::CurrentCdxReaderScope(CdxTagReader* reader)
    : previous_(thread_current_reader) {
  thread_current_reader = reader;
}

CurrentCdxReaderScope::~CurrentCdxReaderScope() { thread_current_reader = previous_; }

const uint8_t* find_cached_cdx_page(CdxTagReader& reader, uint32_t page) {
  CdxReaderCache* cache = thread_cache;
  if (cache == nullptr) return nullptr;
  const uint8_t* held = reader.pages.find(page);
  if (held == nullptr) {
    ++cache->counters.node_misses;
    return nullptr;
  }
  ++cache->counters.node_hits;
  return held;
}

const uint8_t* admit_cdx_page(CdxTagReader& reader, uint32_t page, const CdxPageBytes& bytes) {
  CdxReaderCache* cache = thread_cache;
  if (cache == nullptr) return nullptr;
  if (!fits_budget(*cache, kCdxHeldPageCharge)) {
    ++cache->counters.node_admission_misses;
    return nullptr;
  }
  bool added = false;
  const uint8_t* held = reader.pages.hold(page, bytes.data(), added);
  if (!added) return held;  // the page already held stays, charged once
  cache->bytes_in_use += kCdxHeldPageCharge;
  reader.charge += kCdxHeldPageCharge;
  return held;
}

const uint8_t* CdxHeldPages::find(uint32_t page) const {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash_page(page, mask);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.number == 0) return nullptr;
    if (slot.page == page) return bytes_of(slot.number);
  }
}

const uint8_t* CdxHeldPages::hold(uint32_t page, const uint8_t* bytes, bool& added) {
  added = false;
  if (const uint8_t* held = find(page)) return held;
  if (2 * (size_t{count_} + 1) > slots_.size()) grow();
  if (count_ % kChunkPages == 0) chunks_.push_back(std::make_unique<CdxPageBytes[]>(kChunkPages));
  CdxPageBytes& target = chunks_.back()[count_ % kChunkPages];
  std::copy(bytes, bytes + kCdxPageSize, target.begin());
  ++count_;
  const size_t mask = slots_.size() - 1;
  size_t i = hash_page(page, mask);
  while (slots_[i].number != 0) i = (i + 1) & mask;
  slots_[i] = {page, count_};
  added = true;
  return target.data();
}

void CdxHeldPages::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.number == 0) continue;
    size_t i = hash_page(slot.page, mask);
    while (slots_[i].number != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

const uint8_t* CdxHeldPages::bytes_of(uint32_t number) const {
  const uint32_t index = number - 1;
  return chunks_[index / kChunkPages][index % kChunkPages].data();
}

std::optional<std::vector<CdxTagMetadata>> find_cached_cdx_tags(const std::filesystem::path& path) {
  if (thread_cache == nullptr) return std::nullopt;
  auto found = thread_cache->tag_lists.find(path);
  if (found == thread_cache->tag_lists.end()) return std::nullopt;
  return found->second;
}

void admit_cdx_tags(const std::filesystem::path& path, const std::vector<CdxTagMetadata>& tags) {
  CdxReaderCache* cache = thread_cache;
  if (cache == nullptr || cache->tag_lists.size() >= kCdxCacheMaxTagLists) return;
  if (cache->tag_lists.count(path) != 0) return;
  std::vector<CdxTagMetadata> copy = tags;
  const uint64_t charge = tag_list_charge(path, copy);
  if (!fits_budget(*cache, charge)) return;
  cache->tag_lists.emplace(path, std::move(copy));
  cache->bytes_in_use += static_cast<uint32_t>(charge);
}

}  // namespace pelmora77::database
