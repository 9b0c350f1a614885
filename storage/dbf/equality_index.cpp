// Equality indexes and their process-wide memory cache (16 indexes, least recently used out).
// The cache trusts an index while the table's size and last write time (and, for CDX plans, the
// CDX file's) are those it was built from; a table whose write time cannot be read is scanned on
// every request. The cache mutex is held only for look-up and store, never during a scan or a
// CDX walk; each CDX plan has its own mutex for its growing map of re-checked values.
#include <algorithm>
#include <set>
#include <stdexcept>
#include <system_error>

#include "core/telemetry/provider_telemetry_counters.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "storage/cdx/cdx_format.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/dbf/buffered_file_reader.h"
#include "storage/dbf/dbf_table_internal.h"
#include "storage/dbf/dbf_text.h"
#include "storage/dbf/equality_index_internal.h"
#include "storage/dbf/file_system_failure.h"
#include "storage/process_state.h"

namespace pelmora77::database {
namespace {

namespace fs = std::filesystem;
using data::count_provider;
using data::ProviderTelemetryCounters;

constexpr size_t kCacheCapacity = 16;

struct CacheNode {
  std::shared_ptr<const EqualIndexEntry> entry;
  uint64_t stamp = 0;
  uint64_t cdx_size = 0;
  int64_t cdx_write_time = 0;
};

class EqualityIndexCache {
 public:
  static EqualityIndexCache& instance() {
    static EqualityIndexCache cache;
    return cache;
  }

  std::shared_ptr<const EqualIndexEntry> find(const std::string& key, uint64_t size,
                                              int64_t write_time, uint64_t cdx_size,
                                              int64_t cdx_write_time) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = nodes_.find(key);
    if (found == nodes_.end()) return nullptr;
    CacheNode& node = found->second;
    if (node.entry->source_size != size || node.entry->source_write_time != write_time ||
        node.cdx_size != cdx_size || node.cdx_write_time != cdx_write_time) {
      return nullptr;
    }
    node.stamp = ++stamp_;
    return node.entry;
  }

  void store(const std::string& key, std::shared_ptr<const EqualIndexEntry> entry,
             uint64_t cdx_size, int64_t cdx_write_time) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (nodes_.find(key) == nodes_.end() && nodes_.size() >= kCacheCapacity) {
      auto oldest = nodes_.begin();
      for (auto it = nodes_.begin(); it != nodes_.end(); ++it) {
        if (it->second.stamp < oldest->second.stamp) oldest = it;
      }
      nodes_.erase(oldest);
    }
    nodes_[key] = CacheNode{std::move(entry), ++stamp_, cdx_size, cdx_write_time};
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_.clear();
    stamp_ = 0;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, CacheNode> nodes_;
  uint64_t stamp_ = 0;
};

struct CdxSource {
  fs::path path;
  uint64_t size = 0;
  int64_t write_time = 0;
};

std::optional<CdxSource> find_cdx(const fs::path& table_path) {
  fs::path cdx = table_path;
  cdx.replace_extension(".CDX");
  platform::PathInfo info;
  if (!platform::path_info(cdx.u16string(), &info)) throw_file_system_failure("exists", cdx);
  if (info.kind == platform::PathKind::missing) return std::nullopt;
  if (info.kind != platform::PathKind::file) {
    // Something that is no file stands where the index belongs: no size to read there.
    throw std::system_error(std::make_error_code(std::errc::io_error),
                            "file_size: " + path_message_text(cdx));
  }
  return CdxSource{cdx, info.size, info.write_time};
}

bool tag_serves_field(const CdxTagMetadata& tag, const std::string& field, uint32_t width) {
  if (tag.descending || (tag.options & 0x07) != 0) return false;
  const std::string filter = normalize_cdx_expression(tag.filter_expression);
  if (!filter.empty() && filter != ".NOT.DELETED()") return false;
  if (tag.key_length < width) return false;
  const std::string key = normalize_cdx_expression(tag.key_expression);
  return key == field || (key.size() > field.size() && key.compare(0, field.size(), field) == 0 &&
                          key[field.size()] == '+');
}

std::shared_ptr<EqualIndexEntry> make_plan_entry(const CdxSource& cdx, const std::string& field,
                                                 uint64_t size, int64_t write_time,
                                                 uint16_t header_length, uint16_t record_length,
                                                 uint32_t record_count, uint32_t field_offset,
                                                 uint32_t field_width) {
  const std::string normalized = normalize_cdx_expression(field);
  for (const CdxTagMetadata& tag : read_cdx_tags(cdx.path)) {
    if (!tag_serves_field(tag, normalized, field_width)) continue;
    auto plan = std::make_shared<CdxEqualPlan>();
    plan->cdx_path = cdx.path;
    plan->tag_name = tag.name;
    plan->width = field_width;
    plan->offset = field_offset;
    plan->record_count = record_count;
    plan->header_length = header_length;
    plan->record_length = record_length;
    auto entry = std::make_shared<EqualIndexEntry>();
    entry->source_size = size;
    entry->source_write_time = write_time;
    entry->plan = std::move(plan);
    return entry;
  }
  return nullptr;
}

std::shared_ptr<EqualIndexEntry> scan_table(const fs::path& path, uint64_t size, int64_t write_time,
                                            uint16_t header_length, uint16_t record_length,
                                            uint32_t record_count, uint32_t field_offset,
                                            uint32_t field_width, bool exact) {
  const std::string shown = path_message_text(path);
  platform::ReadOnlyFile file;
  require(file.open(path.u16string()), "cannot open DBF for equality index: ", shown);
  auto entry = std::make_shared<EqualIndexEntry>();
  entry->source_size = size;
  entry->source_write_time = write_time;
  BufferedFileReader reader(file);
  reader.seek(header_length);
  std::string record(record_length, '\0');
  for (uint32_t number = 0; number < record_count; ++number) {
    require(reader.read(record.data(), record_length) == record_length,
            "cannot read DBF equality index record: ", shown);
    if (record[0] == '*') continue;
    std::string bytes = record.substr(field_offset, field_width);
    if (exact) {
      entry->exact_rows[std::move(bytes)].push_back(number);
    } else {
      entry->trimmed_rows[hash_text64(trim_ascii_spaces(bytes))].push_back(number);
    }
  }
  return entry;
}

std::vector<uint32_t> union_of(const std::vector<const std::vector<uint32_t>*>& lists) {
  std::vector<uint32_t> result;
  for (const auto* list : lists) result.insert(result.end(), list->begin(), list->end());
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

void validate_pending(const fs::path& dbf_path, CdxEqualPlan& plan,
                      const std::vector<std::string>& pending) {
  std::vector<CdxKey> prefixes;
  prefixes.reserve(pending.size());
  for (const std::string& value : pending) prefixes.emplace_back(value.begin(), value.end());
  const std::vector<CdxSeekPage> pages = scan_cdx_pages(
      plan.cdx_path, plan.tag_name, prefixes, 0, std::max<uint32_t>(plan.record_count, 1), false);
  require(pages.size() == pending.size(), "invalid CDX: seek returned another number of pages");
  platform::ReadOnlyFile file;
  require(file.open(dbf_path.u16string()), "cannot open DBF for CDX validation");
  count_provider(&ProviderTelemetryCounters::opens);
  const size_t span = static_cast<size_t>(plan.offset) + plan.width;
  std::string head(span, '\0');
  for (size_t i = 0; i < pending.size(); ++i) {
    std::vector<uint32_t> kept;
    for (const uint32_t g : pages[i].records) {
      require(g != 0 && g <= plan.record_count, "CDX record outside DBF equality source");
      count_provider(&ProviderTelemetryCounters::seeks);
      count_provider(&ProviderTelemetryCounters::read_bytes, span);
      const uint64_t at = plan.header_length + static_cast<uint64_t>(g - 1) * plan.record_length;
      const auto got = file.read_at(at, head.data(), span);
      require(got && *got == span, "cannot validate CDX equality record");
      if (head[0] == '*') continue;
      if (head.compare(plan.offset, plan.width, pending[i]) == 0) kept.push_back(g - 1);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    plan.validated[pending[i]] = std::move(kept);
  }
}

const std::vector<uint32_t>* list_in_map(const EqualIndexEntry& entry, const std::string& value,
                                         bool exact) {
  if (exact) {
    const auto found = entry.exact_rows.find(value);
    return found == entry.exact_rows.end() ? nullptr : &found->second;
  }
  const auto found = entry.trimmed_rows.find(hash_text64(trim_ascii_spaces(value)));
  return found == entry.trimmed_rows.end() ? nullptr : &found->second;
}

}  // namespace

std::shared_ptr<const EqualIndexEntry> get_equality_index(
    const fs::path& path, const std::string& field_name, uint64_t source_size,
    uint16_t header_length, uint16_t record_length, uint32_t record_count, uint32_t field_offset,
    uint32_t field_width, bool exact, bool is_character) {
  // Never read outside the record, whatever the caller passed.
  require(field_offset >= 1 && static_cast<uint64_t>(field_offset) + field_width <= record_length,
          "DBF field exceeds record");
  EqualityIndexCache& cache = EqualityIndexCache::instance();
  const auto info = platform::file_info(path.u16string());
  const bool has_write_time = info.has_value();  // without it no cache is consulted or written
  const int64_t time = has_write_time ? info->write_time : 0;
  std::optional<CdxSource> cdx;
  if (exact && is_character) cdx = find_cdx(path);
  const uint64_t cdx_size = cdx ? cdx->size : 0;
  const int64_t cdx_time = cdx ? cdx->write_time : 0;

  const std::string path_text = cache_path_text(path);
  const std::string key = path_text + "|" + field_name + (exact ? "|exact" : "|trimmed");
  const uint64_t path_hash = hash_text64(path_text);
  const uint64_t field_hash = hash_text64(field_name);

  if (has_write_time) {
    if (auto hit = cache.find(key, source_size, time, cdx_size, cdx_time)) return hit;
  }
  if (cdx) {
    auto entry = make_plan_entry(*cdx, field_name, source_size, time, header_length, record_length,
                                 record_count, field_offset, field_width);
    if (entry) {
      cache.store(key, entry, cdx_size, cdx_time);
      return entry;
    }
  }
  const fs::path cache_file = equality_cache_file_path(path, field_name);
  if (has_write_time && !exact) {
    auto loaded = load_equality_cache_file(cache_file, path_hash, field_hash, source_size, time,
                                           header_length, record_length, record_count, field_offset,
                                           field_width);
    if (loaded) {
      cache.store(key, loaded, 0, 0);
      return loaded;
    }
  }
  auto scanned = scan_table(path, source_size, time, header_length, record_length, record_count,
                            field_offset, field_width, exact);
  cache.store(key, scanned, cdx_size, cdx_time);
  if (has_write_time && !exact) {
    write_equality_cache_file(cache_file, *scanned, path_hash, field_hash, time, header_length,
                              record_length, record_count, field_offset, field_width);
  }
  return scanned;
}

std::vector<uint32_t> lookup_cdx_equality(const fs::path& dbf_path, CdxEqualPlan& plan,
                                          const std::vector<std::string>& values,
                                          std::vector<bool>* found) {
  std::lock_guard<std::mutex> lock(plan.mutex);
  const std::set<std::string> distinct(values.begin(), values.end());
  std::vector<std::string> pending;
  for (const std::string& value : distinct) {
    if (value.size() == plan.width && plan.validated.find(value) == plan.validated.end()) {
      pending.push_back(value);
    }
  }
  if (!pending.empty()) validate_pending(dbf_path, plan, pending);
  if (found != nullptr) {
    found->assign(values.size(), false);
    for (size_t i = 0; i < values.size(); ++i) {
      const auto hit = plan.validated.find(values[i]);
      (*found)[i] = hit != plan.validated.end() && !hit->second.empty();
    }
  }
  std::vector<const std::vector<uint32_t>*> lists;
  for (const std::string& value : distinct) {
    const auto hit = plan.validated.find(value);
    if (hit != plan.validated.end()) lists.push_back(&hit->second);
  }
  return union_of(lists);
}

std::vector<uint32_t> equality_candidates(const fs::path& path, const std::string& field_name,
                                          const std::string& value, uint64_t source_size,
                                          uint16_t header_length, uint16_t record_length,
                                          uint32_t record_count, uint32_t field_offset,
                                          uint32_t field_width, bool exact, bool is_character) {
  const auto entry =
      get_equality_index(path, field_name, source_size, header_length, record_length, record_count,
                         field_offset, field_width, exact, is_character);
  if (entry->plan) return lookup_cdx_equality(path, *entry->plan, {value});
  const auto* list = list_in_map(*entry, value, exact);
  return list == nullptr ? std::vector<uint32_t>{} : *list;
}

std::vector<uint32_t> equality_candidates_for_values(
    const fs::path& path, const std::string& field_name, const std::vector<std::string>& values,
    uint64_t source_size, uint16_t header_length, uint16_t record_length, uint32_t record_count,
    uint32_t field_offset, uint32_t field_width, bool is_character, std::vector<bool>* found) {
  const auto entry =
      get_equality_index(path, field_name, source_size, header_length, record_length, record_count,
                         field_offset, field_width, true, is_character);
  if (entry->plan) return lookup_cdx_equality(path, *entry->plan, values, found);
  if (found != nullptr) found->assign(values.size(), false);
  std::vector<const std::vector<uint32_t>*> lists;
  const std::set<std::string> distinct(values.begin(), values.end());
  for (const std::string& value : distinct) {
    if (const auto* list = list_in_map(*entry, value, true)) lists.push_back(list);
  }
  if (found != nullptr) {
    for (size_t i = 0; i < values.size(); ++i) {
      const auto* list = list_in_map(*entry, values[i], true);
      (*found)[i] = list != nullptr && !list->empty();
    }
  }
  return union_of(lists);
}

void reset_equality_index_cache() { EqualityIndexCache::instance().clear(); }

}  // namespace pelmora77::database
