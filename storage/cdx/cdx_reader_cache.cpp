#include "storage/cdx/cdx_reader_cache.h"

#include "storage/cdx/cdx_reader_cache_internal.h"
#include "storage/cdx/cdx_reader_internal.h"

namespace pelmora77::database {

namespace {

thread_local CdxReaderCache* thread_cache = nullptr;
thread_local CdxTagReader* thread_current_reader = nullptr;

uint64_t path_length(const std::filesystem::path& path) { return path.u16string().size(); }

uint64_t node_charge(const CdxNode& node) {
  uint64_t charge = 164 + 16 * (node.leaf_entries.capacity() + node.interior_entries.capacity());
  for (const CdxLeafEntry& entry : node.leaf_entries) charge += entry.key.capacity();
  for (const CdxInteriorEntry& entry : node.interior_entries) charge += entry.key.capacity();
  return charge;
}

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
  if (!owns_ || thread_cache == nullptr || thread_current_reader != nullptr) return false;
  auto& readers = thread_cache->readers;
  for (auto it = readers.begin(); it != readers.end();) {
    if (it->first.first == path && it->first.second == tag_name) {
      ++it;
      continue;
    }
    thread_cache->bytes_in_use -= it->second->charge;
    ++thread_cache->counters.reader_releases;
    it = readers.erase(it);
  }
  return true;
}

bool release_cdx_file_readers_except(const std::filesystem::path& path,
                                     const std::string& kept_tag) {
  if (thread_cache == nullptr || thread_current_reader != nullptr) return false;
  auto& readers = thread_cache->readers;
  for (auto it = readers.begin(); it != readers.end();) {
    if (it->first.first != path || it->first.second == kept_tag) {
      ++it;
      continue;
    }
    thread_cache->bytes_in_use -= it->second->charge;
    ++thread_cache->counters.reader_releases;
    it = readers.erase(it);
  }
  return true;
}

CdxReadCounters CdxReadStats::counters() const {
  if (!owns_ || thread_cache == nullptr) return {};
  return thread_cache->counters;
}

CdxTagReader* acquire_cdx_reader(const std::filesystem::path& path, const std::string& tag_name) {
  CdxReaderCache* cache = thread_cache;
  if (cache == nullptr) return nullptr;
  auto key = std::make_pair(path, tag_name);
  if (auto found = cache->readers.find(key); found != cache->readers.end()) {
    ++cache->counters.reader_hits;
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
  cache->readers.emplace(std::move(key), std::move(reader));
  return result;
}

CdxTagReader* current_cdx_reader() { return thread_current_reader; }

CurrentCdxReaderScope::CurrentCdxReaderScope(CdxTagReader* reader)
    : previous_(thread_current_reader) {
  thread_current_reader = reader;
}

CurrentCdxReaderScope::~CurrentCdxReaderScope() { thread_current_reader = previous_; }

const CdxNode* find_cached_cdx_node(CdxTagReader& reader, uint32_t page) {
  CdxReaderCache* cache = thread_cache;
  if (cache == nullptr) return nullptr;
  auto found = reader.pages.find(page);
  if (found == reader.pages.end()) {
    ++cache->counters.node_misses;
    return nullptr;
  }
  ++cache->counters.node_hits;
  return &found->second;
}

const CdxNode* admit_cdx_node(CdxTagReader& reader, uint32_t page, CdxNode& node) {
  CdxReaderCache* cache = thread_cache;
  if (cache == nullptr) return nullptr;
  const uint64_t charge = node_charge(node);
  if (!fits_budget(*cache, charge)) {
    ++cache->counters.node_admission_misses;
    return nullptr;
  }
  auto [it, inserted] = reader.pages.try_emplace(page, std::move(node));
  if (!inserted) return &it->second;  // the entry already there stays, charged once
  cache->bytes_in_use += static_cast<uint32_t>(charge);
  reader.charge += static_cast<uint32_t>(charge);
  return &it->second;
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
