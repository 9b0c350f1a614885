#include "storage/cdx/cdx_reader.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <stdexcept>

#include "core/telemetry/provider_telemetry_counters.h"
#include "storage/cdx/cdx_open_files_internal.h"
#include "storage/cdx/cdx_page_walk_internal.h"
#include "storage/cdx/cdx_reader_cache_internal.h"
#include "storage/cdx/cdx_reader_internal.h"
#include "storage/dbf/dbf_read_timer.h"

namespace pelmora77::database {

namespace {

using data::count_provider;
using data::ProviderTelemetryCounters;

constexpr uint64_t kFourGiB = uint64_t{1} << 32;

// One tag opened for a walk: the stream, its size and the tag header.
struct CdxTag {
  std::istream& stream;
  uint64_t size;
  const CdxTagHeader& header;

  uint64_t page_bound() const { return cdx_page_bound(size); }
  const CdxNode& node(uint32_t page, CdxNode& storage) const {
    return read_cdx_node(stream, size, page, header, storage);
  }
  int compare(const CdxKey& a, const CdxKey& b) const {
    return compare_cdx_keys(a, b, header.key_length);
  }
};

void refuse_large_file(uint64_t file_size) {
  if (file_size >= kFourGiB) raise_invalid_cdx("file size");
}

void read_cdx_bytes_into(std::istream& stream, uint64_t file_size, uint64_t offset, uint8_t* out,
                         uint32_t length, const std::string& message,
                         std::optional<uint64_t>* position_hint) {
  if (offset > file_size || file_size - offset < length || offset >= (uint64_t{1} << 63)) {
    raise_invalid_cdx(message);
  }
  const bool positioned = position_hint != nullptr && *position_hint == offset;
  if (!positioned) {
    stream.clear();
    count_provider(&ProviderTelemetryCounters::seeks);
    stream.seekg(static_cast<std::streamoff>(offset));
  }
  if (!stream.good()) raise_invalid_cdx(message);
  stream.read(reinterpret_cast<char*>(out), length);
  count_provider(&ProviderTelemetryCounters::read_bytes, length);
  if (static_cast<uint64_t>(stream.gcount()) != length) {
    if (position_hint != nullptr) position_hint->reset();
    raise_invalid_cdx(message);
  }
  if (position_hint != nullptr) *position_hint = offset + length;
}

// The rule that turns matching entries into one page of records.
struct PageRule {
  uint64_t skip = 0;
  uint32_t limit = 1;
  bool count_all = false;
  bool records_only = false;
};

// Takes one matching entry; false when the page is full and the walk must stop.
bool take_match(CdxSeekPage& page, const PageRule& rule, const CdxLeafEntry& entry) {
  if (!rule.records_only) page.entries.push_back(entry);
  if (page.match_count >= rule.skip) {
    if (page.records.size() < rule.limit) {
      page.records.push_back(entry.record);
    } else if (!rule.count_all) {
      ++page.match_count;
      page.more = true;
      return false;
    }
  }
  ++page.match_count;
  return true;
}

void finish_page(CdxSeekPage& page, const PageRule& rule, bool stopped) {
  if (!stopped) {
    page.more = page.match_count > rule.skip && page.match_count - rule.skip > page.records.size();
  }
  if (!page.entries.empty()) page.last_key = page.entries.back().key;
}

void check_record(uint32_t record) {
  if (record == 0) raise_invalid_cdx("CDX record number is zero");
}

// Walks the leaf chain from `leaf` for one prefix through the page rule. `start` is the leaf's
// node when it is already at hand (continuing from the previous prefix) or null. Returns the
// start leaf's node when the walk ended in it, else null.
const CdxNode* walk_prefix(const CdxTag& tag, const CdxKey& prefix, const PageRule& rule,
                           CdxSeekPage& page, uint32_t leaf, const CdxNode* start,
                           CdxNode& start_storage) {
  CdxPageWalk walk(leaf, tag.page_bound(), "leaf node cycle");
  CdxNode storage;
  bool matched = false;
  for (bool first = true;; first = false) {
    if (!first) walk.visit(leaf);
    ++page.pages_read;
    const CdxNode& node =
        (first && start != nullptr) ? *start : tag.node(leaf, first ? start_storage : storage);
    if (!node.is_leaf) raise_invalid_cdx("expected leaf node");
    const auto& entries = node.leaf_entries;
    auto it = std::partition_point(entries.begin(), entries.end(), [&](const CdxLeafEntry& e) {
      return compare_cdx_prefix(e.key, prefix) < 0;
    });
    for (; it != entries.end(); ++it) {
      const int order = compare_cdx_prefix(it->key, prefix);
      if (order < 0) continue;
      if (order > 0) {
        finish_page(page, rule, false);
        return first ? &node : nullptr;
      }
      matched = true;
      check_record(it->record);
      if (!take_match(page, rule, *it)) {
        finish_page(page, rule, true);
        return first ? &node : nullptr;
      }
    }
    if (node.right_sibling == -1) {
      finish_page(page, rule, false);
      return first ? &node : nullptr;
    }
    if (!matched && entries.empty()) raise_invalid_cdx("empty leaf chain");
    leaf = static_cast<uint32_t>(node.right_sibling);
  }
}

void check_prefix_arguments(const CdxTagHeader& header, const CdxKey& prefix, uint32_t limit) {
  if (prefix.empty()) throw std::invalid_argument("CDX prefix is empty");
  if (limit == 0) throw std::invalid_argument("CDX page limit is zero");
  if (prefix.size() > header.key_length) {
    throw std::invalid_argument("CDX prefix exceeds key length");
  }
}

CdxSeekPage prefix_seek(const CdxTag& tag, const CdxKey& prefix, const PageRule& rule) {
  check_prefix_arguments(tag.header, prefix, rule.limit);
  CdxSeekPage page;
  CdxNode storage;
  const CdxNode* start = nullptr;
  const uint32_t leaf = find_cdx_leaf(tag.stream, tag.size, tag.header, prefix, page.pages_read,
                                      nullptr, &storage, &start);
  if (leaf == 0) return page;
  walk_prefix(tag, prefix, rule, page, leaf, start, storage);
  return page;
}

bool shared_walk_applies(const CdxTagHeader& header, const std::vector<CdxKey>& prefixes) {
  if (prefixes.size() < 2) return false;
  const size_t length = prefixes.front().size();
  if (length == 0 || length > header.key_length) return false;
  return std::all_of(prefixes.begin(), prefixes.end(),
                     [length](const CdxKey& p) { return p.size() == length; });
}

// Answers prefixes of one length in collation order, continuing in the leaf where the previous
// prefix stopped when the last descent's fence shows that the matches must start there.
std::vector<CdxSeekPage> shared_prefix_walk(const CdxTag& tag, const std::vector<CdxKey>& prefixes,
                                            const PageRule& rule) {
  std::vector<size_t> order(prefixes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return tag.compare(prefixes[a], prefixes[b]) < 0; });
  std::vector<CdxSeekPage> pages(prefixes.size());
  CdxNode current_storage;
  const CdxNode* current = nullptr;
  uint32_t current_leaf = 0;
  CdxKey descent_prefix;
  CdxKey fence;
  for (size_t position = 0; position < order.size(); ++position) {
    const size_t index = order[position];
    const CdxKey& prefix = prefixes[index];
    CdxSeekPage& page = pages[index];
    if (position > 0 && prefixes[order[position - 1]] == prefix) {
      page = pages[order[position - 1]];
      page.pages_read = 0;
      continue;
    }
    const bool continue_here = current != nullptr && !current->leaf_entries.empty() &&
                               tag.compare(descent_prefix, prefix) <= 0 &&
                               (fence.empty() || tag.compare(prefix, fence) <= 0);
    if (!continue_here) {
      current = nullptr;
      descent_prefix = prefix;
      current_leaf = find_cdx_leaf(tag.stream, tag.size, tag.header, prefix, page.pages_read,
                                   &fence, &current_storage, &current);
      if (current_leaf == 0) continue;
    }
    current = walk_prefix(tag, prefix, rule, page, current_leaf, current, current_storage);
  }
  return pages;
}

template <typename Work>
auto run_on_tag(const std::filesystem::path& path, const std::string& tag_name, bool use_cache,
                Work&& work) {
  if (use_cache) {
    if (CdxTagReader* reader = acquire_cdx_reader(path, tag_name)) {
      CurrentCdxReaderScope current(reader);
      return work(CdxTag{reader->stream, reader->file_size, reader->header});
    }
  }
  const CdxOpenFile kept = open_kept_cdx_file(path);
  CdxFileStream stream(kept.file);
  const uint64_t size = kept.size;
  const CdxTagHeader header =
      kept.headers->get(tag_name, [&] { return resolve_cdx_tag(stream, size, tag_name); });
  return work(CdxTag{stream, size, header});
}

void require_tag_name(const std::string& tag_name) {
  if (tag_name.empty()) throw std::invalid_argument("CDX tag name is empty");
}

// Delivers the records of lower <= key < upper in key order; deliver returns false to stop.
// Returns false when stopped.
template <typename Deliver>
bool walk_range_up(const CdxTag& tag, const CdxKey& lower, const CdxKey& upper,
                   uint32_t& page_counter, Deliver&& deliver) {
  CdxNode storage;
  const CdxNode* start = nullptr;
  uint32_t leaf = find_cdx_leaf(tag.stream, tag.size, tag.header, lower, page_counter, nullptr,
                                &storage, &start);
  if (leaf == 0) return true;
  CdxPageWalk walk(leaf, tag.page_bound(), "leaf node cycle");
  while (true) {
    ++page_counter;
    const CdxNode& node = start != nullptr ? *start : tag.node(leaf, storage);
    start = nullptr;
    if (!node.is_leaf) raise_invalid_cdx("expected leaf node");
    for (const CdxLeafEntry& entry : node.leaf_entries) {
      if (tag.compare(entry.key, lower) < 0) continue;
      if (!upper.empty() && tag.compare(entry.key, upper) >= 0) return true;
      check_record(entry.record);
      if (!deliver(entry)) return false;
    }
    if (node.right_sibling == -1) return true;
    leaf = static_cast<uint32_t>(node.right_sibling);
    walk.visit(leaf);
  }
}

uint32_t descend_to_upper(const CdxTag& tag, const CdxKey& upper, uint32_t& page_counter) {
  uint32_t page = tag.header.root;
  CdxPageWalk walk(page, tag.page_bound(), "interior node cycle");
  CdxNode storage;
  while (true) {
    ++page_counter;
    const CdxNode& node = tag.node(page, storage);
    if (node.is_leaf) return page;
    const auto& entries = node.interior_entries;
    if (entries.empty()) raise_invalid_cdx("empty interior node");
    auto child = entries.end() - 1;
    if (!upper.empty()) {
      auto found = std::partition_point(
          entries.begin(), entries.end(),
          [&](const CdxInteriorEntry& e) { return tag.compare(e.key, upper) < 0; });
      if (found != entries.end()) child = found;
    }
    page = child->child;
    walk.visit(page);
  }
}

template <typename Deliver>
bool walk_range_down(const CdxTag& tag, const CdxKey& lower, const CdxKey& upper,
                     uint32_t& page_counter, Deliver&& deliver) {
  uint32_t leaf = descend_to_upper(tag, upper, page_counter);
  CdxPageWalk walk(leaf, tag.page_bound(), "leaf node cycle");
  CdxNode storage;
  while (true) {
    ++page_counter;
    const CdxNode& node = tag.node(leaf, storage);
    if (!node.is_leaf) raise_invalid_cdx("expected leaf node");
    for (auto it = node.leaf_entries.rbegin(); it != node.leaf_entries.rend(); ++it) {
      if (!upper.empty() && tag.compare(it->key, upper) >= 0) continue;
      if (tag.compare(it->key, lower) < 0) return true;
      check_record(it->record);
      if (!deliver(*it)) return false;
    }
    if (node.left_sibling == -1) return true;
    leaf = static_cast<uint32_t>(node.left_sibling);
    walk.visit(leaf);
  }
}

template <typename Deliver>
bool walk_range(const CdxTag& tag, const CdxKey& lower, const CdxKey& upper, bool descending,
                uint32_t& page_counter, Deliver&& deliver) {
  if (lower.size() > tag.header.key_length || upper.size() > tag.header.key_length) {
    throw std::invalid_argument("CDX range bound exceeds key length");
  }
  refuse_large_file(tag.size);
  if (descending) return walk_range_down(tag, lower, upper, page_counter, deliver);
  return walk_range_up(tag, lower, upper, page_counter, deliver);
}

void check_range_arguments(const std::string& tag_name, const CdxKey& lower, uint32_t limit) {
  require_tag_name(tag_name);
  if (lower.empty()) throw std::invalid_argument("CDX lower bound is empty");
  if (limit == 0) throw std::invalid_argument("CDX page limit is zero");
}

}  // namespace

uint64_t cdx_page_bound(uint64_t file_size) { return file_size / kCdxPageSize + 1; }

CdxFileStream open_cdx_file(const std::filesystem::path& path) {
  CdxFileStream stream(path);
  if (!stream.is_open()) throw std::runtime_error("cannot open CDX: " + path.string());
  count_provider(&ProviderTelemetryCounters::opens);
  return stream;
}

std::vector<uint8_t> read_cdx_bytes(std::istream& stream, uint64_t file_size, uint64_t offset,
                                    uint32_t length, const std::string& message,
                                    std::optional<uint64_t>* position_hint) {
  std::vector<uint8_t> bytes(length);
  read_cdx_bytes_into(stream, file_size, offset, bytes.data(), length, message, position_hint);
  return bytes;
}

uint64_t cdx_file_size(std::istream& stream) {
  stream.clear();
  count_provider(&ProviderTelemetryCounters::seeks);
  stream.seekg(0, std::ios::end);
  const std::streamoff end = stream.tellg();
  if (end < 0) raise_invalid_cdx("file size");
  return static_cast<uint64_t>(end);
}

CdxTagHeader read_cdx_tag_header(std::istream& stream, uint64_t file_size, uint64_t offset) {
  const std::vector<uint8_t> bytes =
      read_cdx_bytes(stream, file_size, offset, kCdxHeaderSize, "header outside file");
  return parse_cdx_tag_header(bytes, 0);
}

const CdxNode& read_cdx_node(std::istream& stream, uint64_t file_size, uint32_t page,
                             const CdxTagHeader& header, CdxNode& storage) {
  count_provider(&ProviderTelemetryCounters::cdx_pages);
  CdxTagReader* current = current_cdx_reader();
  const bool cached = current != nullptr && &current->stream == &stream;
  if (cached) {
    if (const CdxNode* node = find_cached_cdx_node(*current, page)) return *node;
  }
  std::array<uint8_t, kCdxPageSize> bytes;
  read_cdx_bytes_into(stream, file_size, page, bytes.data(), kCdxPageSize, "node outside file",
                      nullptr);
  storage = parse_cdx_node(bytes, 0, header, false);
  if (cached) {
    if (const CdxNode* node = admit_cdx_node(*current, page, storage)) return *node;
  }
  return storage;
}

std::vector<CdxDirectoryEntry> read_cdx_directory(std::istream& stream, uint64_t file_size,
                                                  const CdxTagHeader& directory) {
  refuse_large_file(file_size);
  CdxNode storage;
  const auto read_node = [&](uint32_t page) {
    return read_cdx_node(stream, file_size, page, directory, storage);
  };
  return walk_cdx_directory(read_node, directory, cdx_page_bound(file_size));
}

uint32_t find_cdx_leaf(std::istream& stream, uint64_t file_size, const CdxTagHeader& header,
                       const CdxKey& key, uint32_t& page_counter, CdxKey* fence, CdxNode* storage,
                       const CdxNode** leaf) {
  refuse_large_file(file_size);
  if (fence != nullptr) fence->clear();
  if (leaf != nullptr) *leaf = nullptr;
  const CdxTag tag{stream, file_size, header};
  uint32_t page = header.root;
  CdxPageWalk walk(page, tag.page_bound(), "interior node cycle");
  CdxNode local;
  CdxNode& held = (storage != nullptr && leaf != nullptr) ? *storage : local;
  while (true) {
    ++page_counter;
    const CdxNode& node = tag.node(page, held);
    if (node.is_leaf) {
      if (leaf != nullptr && storage != nullptr) *leaf = &node;
      return page;
    }
    const auto& entries = node.interior_entries;
    size_t low = 0;
    size_t high = entries.size();
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      const CdxKey& probe = entries[middle].key;
      if (tag.compare(probe, key) < 0) {
        low = middle + 1;
        continue;
      }
      if (fence != nullptr && (fence->empty() || tag.compare(probe, *fence) < 0)) *fence = probe;
      high = middle;
    }
    if (low == entries.size()) return 0;
    page = entries[low].child;
    walk.visit(page);
  }
}

CdxTagHeader resolve_cdx_tag(std::istream& stream, uint64_t file_size,
                             const std::string& tag_name) {
  const CdxTagHeader directory = read_cdx_tag_header(stream, file_size, 0);
  for (const CdxDirectoryEntry& entry : read_cdx_directory(stream, file_size, directory)) {
    if (!cdx_tag_name_matches(entry.name, tag_name)) continue;
    CdxTagHeader header = read_cdx_tag_header(stream, file_size, entry.header_offset);
    if (header.descending) throw std::runtime_error("descending CDX tag is unsupported");
    return header;
  }
  throw std::runtime_error("CDX tag not found");
}

std::vector<CdxTagMetadata> read_cdx_tags(const std::filesystem::path& path) {
  if (auto cached = find_cached_cdx_tags(path)) return std::move(*cached);
  DbfReadTimer timer;
  CdxFileStream stream = open_cdx_file(path);
  const uint64_t size = cdx_file_size(stream);
  const CdxTagHeader directory = read_cdx_tag_header(stream, size, 0);
  std::vector<CdxTagMetadata> tags;
  for (const CdxDirectoryEntry& entry : read_cdx_directory(stream, size, directory)) {
    const CdxTagHeader header = read_cdx_tag_header(stream, size, entry.header_offset);
    tags.push_back({entry.name, header.key_expression, header.filter_expression,
                    entry.header_offset, header.root, header.key_length, header.options,
                    header.descending});
  }
  admit_cdx_tags(path, tags);
  return tags;
}

CdxSeekPage seek_cdx_prefix(const std::filesystem::path& path, const std::string& tag_name,
                            const CdxKey& prefix, uint64_t skip, uint32_t limit, bool count_all,
                            bool records_only) {
  require_tag_name(tag_name);
  DbfReadTimer timer;
  const PageRule rule{skip, limit, count_all, records_only};
  return run_on_tag(path, tag_name, true,
                    [&](const CdxTag& tag) { return prefix_seek(tag, prefix, rule); });
}

std::vector<CdxSeekPage> scan_cdx_pages(const std::filesystem::path& path,
                                        const std::string& tag_name,
                                        const std::vector<CdxKey>& prefixes, uint64_t skip,
                                        uint32_t limit, bool count_all, bool records_only) {
  require_tag_name(tag_name);
  if (limit == 0) throw std::invalid_argument("CDX page limit is zero");
  if (prefixes.empty()) return {};
  DbfReadTimer timer;
  const PageRule rule{skip, limit, count_all, records_only};
  return run_on_tag(path, tag_name, true, [&](const CdxTag& tag) {
    const auto one_by_one = [&] {
      std::vector<CdxSeekPage> pages;
      pages.reserve(prefixes.size());
      for (const CdxKey& prefix : prefixes) pages.push_back(prefix_seek(tag, prefix, rule));
      return pages;
    };
    if (!shared_walk_applies(tag.header, prefixes)) return one_by_one();
    try {
      return shared_prefix_walk(tag, prefixes, rule);
    } catch (const std::runtime_error&) {
      // A damaged file must fail the same way whichever walk meets the damage first: the
      // single seeks raise their own error, and only if they pass is the shared one kept.
      one_by_one();
      throw;
    }
  });
}

CdxSeekPage read_cdx_range_page(const std::filesystem::path& path, const std::string& tag_name,
                                const CdxKey& lower, const CdxKey& upper, uint64_t skip,
                                uint32_t limit, bool count_all, bool records_only,
                                bool descending) {
  check_range_arguments(tag_name, lower, limit);
  DbfReadTimer timer;
  const PageRule rule{skip, limit, count_all, records_only};
  return run_on_tag(path, tag_name, false, [&](const CdxTag& tag) {
    CdxSeekPage page;
    const bool finished =
        walk_range(tag, lower, upper, descending, page.pages_read,
                   [&](const CdxLeafEntry& entry) { return take_match(page, rule, entry); });
    finish_page(page, rule, !finished);
    return page;
  });
}

bool scan_cdx_range(const std::filesystem::path& path, const std::string& tag_name,
                    const CdxKey& lower, const CdxKey& upper, uint32_t batch_size,
                    const CdxRangeVisitor& visitor, bool descending) {
  check_range_arguments(tag_name, lower, batch_size);
  if (!visitor) throw std::invalid_argument("CDX range visitor is empty");
  DbfReadTimer timer;
  return run_on_tag(path, tag_name, true, [&](const CdxTag& tag) {
    CdxRecordBatch batch;
    batch.reserve(std::min<uint32_t>(batch_size, 4096));
    bool answer = true;
    uint32_t pages = 0;
    walk_range(tag, lower, upper, descending, pages, [&](const CdxLeafEntry& entry) {
      batch.push_back(entry.record);
      if (batch.size() < batch_size) return true;
      answer = visitor(batch);
      batch.clear();
      return answer;
    });
    if (answer && !batch.empty()) answer = visitor(batch);
    return answer;
  });
}

void scan_cdx_range_to_end(const std::filesystem::path& path, const std::string& tag_name,
                           const CdxKey& lower, const CdxKey& upper, uint32_t batch_size,
                           const CdxRangeSink& visitor, bool descending) {
  if (!visitor) throw std::invalid_argument("CDX range visitor is empty");
  scan_cdx_range(
      path, tag_name, lower, upper, batch_size,
      [&visitor](const CdxRecordBatch& batch) {
        visitor(batch);
        return true;
      },
      descending);
}

}  // namespace pelmora77::database
