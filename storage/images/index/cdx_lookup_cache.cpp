// CDX tag lists and key scans cached per index file and file stamp.
#include "storage/images/index/cdx_lookup_cache.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "core/text/fnv_hash.h"
#include "core/text/path_key.h"
#include "platform/file.h"

namespace pelmora77::data {
namespace {

struct CdxCacheEntry {
  CdxRevision stamp;
  // Only a list actually read is kept: an entry started afresh by a scan has none yet, and the
  // next request for the tags reads them instead of answering with an empty list.
  std::optional<std::vector<database::CdxTagMetadata>> tags;
  std::unordered_map<std::string, std::vector<uint32_t>> results;
};

using PathHash = Utf16Fnv1a32Hash;

std::mutex cache_mutex;
std::unordered_map<std::u16string, CdxCacheEntry, PathHash>& cache() {
  static auto* entries = new std::unordered_map<std::u16string, CdxCacheEntry, PathHash>();
  return *entries;
}

// The entry of the file under the stamp, started afresh when its stamp differs. Caller holds
// the lock.
CdxCacheEntry& entry_for(const std::u16string& key, const CdxRevision& stamp) {
  CdxCacheEntry& entry = cache()[key];
  if (!(entry.stamp == stamp)) entry = CdxCacheEntry{stamp, std::nullopt, {}};
  return entry;
}

std::string result_key(const std::string& tag_name, const std::string& key, uint32_t limit) {
  std::string text = tag_name;
  text.push_back('\0');
  text += key;
  text.push_back('\0');
  text += std::to_string(limit);
  return text;
}

database::CdxKey cdx_key_of(const std::string& key) { return {key.begin(), key.end()}; }

}  // namespace

CdxRevision stat_cdx_revision(const std::u16string& path) {
  const std::optional<platform::FileInfo> info = platform::file_info(path);
  if (!info) throw std::runtime_error("cannot stat CDX cache source");
  return {info->size, static_cast<uint64_t>(info->write_time)};
}

std::vector<database::CdxTagMetadata> cached_cdx_tags(const std::u16string& path) {
  const std::u16string key = absolute_lexical_path(path);
  const CdxRevision stamp = stat_cdx_revision(path);
  {
    std::lock_guard<std::mutex> lock(cache_mutex);
    CdxCacheEntry& entry = entry_for(key, stamp);
    if (entry.tags) return *entry.tags;
  }
  std::vector<database::CdxTagMetadata> tags = database::read_cdx_tags(std::filesystem::path(path));
  std::lock_guard<std::mutex> lock(cache_mutex);
  entry_for(key, stamp).tags = tags;
  return tags;
}

std::vector<uint32_t> cached_cdx_scan(const std::u16string& path, const std::string& tag_name,
                                      const std::string& key, uint32_t limit) {
  const std::u16string file_key = absolute_lexical_path(path);
  const CdxRevision stamp = stat_cdx_revision(path);
  const std::string wanted = result_key(tag_name, key, limit);
  {
    std::lock_guard<std::mutex> lock(cache_mutex);
    CdxCacheEntry& entry = entry_for(file_key, stamp);
    if (const auto found = entry.results.find(wanted); found != entry.results.end()) {
      return found->second;
    }
  }
  std::vector<uint32_t> records = database::seek_cdx_prefix(std::filesystem::path(path), tag_name,
                                                            cdx_key_of(key), 0, limit, false, true)
                                      .records;
  std::lock_guard<std::mutex> lock(cache_mutex);
  entry_for(file_key, stamp).results[wanted] = records;
  return records;
}

std::vector<std::vector<uint32_t>> cached_cdx_batch_scan(const std::u16string& path,
                                                         const std::string& tag_name,
                                                         const std::vector<std::string>& keys,
                                                         uint32_t limit) {
  const std::u16string file_key = absolute_lexical_path(path);
  const CdxRevision stamp = stat_cdx_revision(path);
  std::unordered_map<std::string, std::vector<uint32_t>> answers;
  std::vector<std::string> missing;
  {
    std::lock_guard<std::mutex> lock(cache_mutex);
    CdxCacheEntry& entry = entry_for(file_key, stamp);
    std::unordered_set<std::string> seen;
    for (const std::string& key : keys) {
      if (!seen.insert(key).second) continue;
      const auto found = entry.results.find(result_key(tag_name, key, limit));
      if (found != entry.results.end()) {
        answers[key] = found->second;
      } else {
        missing.push_back(key);
      }
    }
  }
  if (!missing.empty()) {
    std::vector<database::CdxKey> prefixes;
    prefixes.reserve(missing.size());
    for (const std::string& key : missing) prefixes.push_back(cdx_key_of(key));
    const std::vector<database::CdxSeekPage> pages = database::scan_cdx_pages(
        std::filesystem::path(path), tag_name, prefixes, 0, limit, false, true);
    if (pages.size() != missing.size()) {
      throw std::runtime_error("CDX batch result size mismatch");
    }
    std::lock_guard<std::mutex> lock(cache_mutex);
    CdxCacheEntry& entry = entry_for(file_key, stamp);
    for (size_t i = 0; i < missing.size(); ++i) {
      entry.results[result_key(tag_name, missing[i], limit)] = pages[i].records;
      answers[missing[i]] = pages[i].records;
    }
  }
  std::vector<std::vector<uint32_t>> result;
  result.reserve(keys.size());
  for (const std::string& key : keys) result.push_back(answers[key]);
  return result;
}

void forget_cdx_cache(const std::u16string& path) {
  const std::u16string key = absolute_lexical_path(path);
  std::lock_guard<std::mutex> lock(cache_mutex);
  cache().erase(key);
}

}  // namespace pelmora77::data
