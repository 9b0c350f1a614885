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
  CdxPageView page(uint32_t offset, CdxPageBytes& storage) const {
    return read_cdx_page(stream, size, offset, header, storage);
  }
  int compare(CdxByteView a, CdxByteView b) const {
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
bool take_match(CdxSeekPage& page, const PageRule& rule, CdxByteView key, uint32_t record) {
  if (!rule.records_only) page.entries.push_back({CdxKey(key.begin(), key.end()), record});
  if (page.match_count >= rule.skip) {
    if (page.records.size() < rule.limit) {
      page.records.push_back(record);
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

// How the entries of a leaf compare with a search prefix, taken in page order. An entry that
// shares more leading bytes with the entry before it than that entry shares with the prefix
// compares as that entry did, so most entries are passed without looking at their bytes.
class PrefixOrder {
 public:
  explicit PrefixOrder(CdxByteView prefix) : prefix_(prefix) {}

  // The entry under the cursor against the prefix, as compare_cdx_prefix orders them.
  int next(const CdxLeafCursor& cursor) {
    if (cursor.shared() > equal_) return order_;
    const CdxByteView key = cursor.key();
    size_t i = cursor.shared();  // bytes the entry shares with one that equals the prefix there
    while (i < prefix_.size() && (i < key.size() ? key[i] : 0x20) == prefix_[i]) ++i;
    equal_ = i;
    if (i == prefix_.size()) {
      order_ = 0;
    } else {
      const uint8_t byte = i < key.size() ? key[i] : 0x20;
      order_ = cdx_collation_weight(byte) < cdx_collation_weight(prefix_[i]) ? -1 : 1;
    }
    return order_;
  }

 private:
  CdxByteView prefix_;
  size_t equal_ = 0;  // leading bytes of the last compared entry equal to the prefix
  int order_ = 0;
};

// Walks the leaf chain from `leaf` for one prefix through the page rule. `start` is the leaf's
// page when it is already at hand (continuing from the previous prefix, or found by the
// descent), else empty and then read into `start_storage`. True when the walk ended in the start
// leaf, which `start` then shows.
bool walk_prefix(const CdxTag& tag, const CdxKey& prefix, const PageRule& rule, CdxSeekPage& page,
                 uint32_t leaf, CdxPageView& start, CdxPageBytes& start_storage) {
  CdxPageWalk walk(leaf, tag.page_bound(), "leaf node cycle");
  CdxPageBytes storage;
  bool matched = false;
  for (bool first = true;; first = false) {
    if (!first) walk.visit(leaf);
    ++page.pages_read;
    if (first && start.bytes() == nullptr) start = tag.page(leaf, start_storage);
    const CdxPageView node = first ? start : tag.page(leaf, storage);
    if (!node.is_leaf()) raise_invalid_cdx("expected leaf node");
    CdxLeafCursor cursor(node);
    PrefixOrder order(prefix);
    while (cursor.next()) {
      const int compared = order.next(cursor);
      if (compared < 0) continue;
      if (compared > 0) {
        finish_page(page, rule, false);
        return first;
      }
      matched = true;
      check_record(cursor.record());
      if (!take_match(page, rule, cursor.key(), cursor.record())) {
        finish_page(page, rule, true);
        return first;
      }
    }
    if (node.right_sibling() == -1) {
      finish_page(page, rule, false);
      return first;
    }
    if (!matched && node.count() == 0) raise_invalid_cdx("empty leaf chain");
    leaf = static_cast<uint32_t>(node.right_sibling());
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
  CdxPageBytes storage;
  CdxPageView start;
  const uint32_t leaf = find_cdx_leaf(tag.stream, tag.size, tag.header, prefix, page.pages_read,
                                      nullptr, storage, start);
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
  CdxPageBytes current_storage;
  CdxPageView current;  // the leaf where the last walk ended, when it ended in its first leaf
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
    const bool continue_here = current.bytes() != nullptr && current.count() > 0 &&
                               tag.compare(descent_prefix, prefix) <= 0 &&
                               (fence.empty() || tag.compare(prefix, fence) <= 0);
    if (!continue_here) {
      current = CdxPageView();
      descent_prefix = prefix;
      current_leaf = find_cdx_leaf(tag.stream, tag.size, tag.header, prefix, page.pages_read,
                                   &fence, current_storage, current);
      if (current_leaf == 0) continue;
    }
    if (!walk_prefix(tag, prefix, rule, page, current_leaf, current, current_storage)) {
      current = CdxPageView();
    }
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

// Delivers the records of lower <= key < upper in key order; deliver(key, record) returns
// false to stop. Returns false when stopped.
template <typename Deliver>
bool walk_range_up(const CdxTag& tag, const CdxKey& lower, const CdxKey& upper,
                   uint32_t& page_counter, Deliver&& deliver) {
  CdxPageBytes storage;
  CdxPageView node;
  uint32_t leaf =
      find_cdx_leaf(tag.stream, tag.size, tag.header, lower, page_counter, nullptr, storage, node);
  if (leaf == 0) return true;
  CdxPageWalk walk(leaf, tag.page_bound(), "leaf node cycle");
  for (bool first = true;; first = false) {
    ++page_counter;
    if (!first) node = tag.page(leaf, storage);
    if (!node.is_leaf()) raise_invalid_cdx("expected leaf node");
    CdxLeafCursor cursor(node);
    while (cursor.next()) {
      const CdxByteView key = cursor.key();
      if (tag.compare(key, lower) < 0) continue;
      if (!upper.empty() && tag.compare(key, upper) >= 0) return true;
      check_record(cursor.record());
      if (!deliver(key, cursor.record())) return false;
    }
    if (node.right_sibling() == -1) return true;
    leaf = static_cast<uint32_t>(node.right_sibling());
    walk.visit(leaf);
  }
}

uint32_t descend_to_upper(const CdxTag& tag, const CdxKey& upper, uint32_t& page_counter) {
  uint32_t page = tag.header.root;
  CdxPageWalk walk(page, tag.page_bound(), "interior node cycle");
  CdxPageBytes storage;
  while (true) {
    ++page_counter;
    const CdxPageView node = tag.page(page, storage);
    if (node.is_leaf()) return page;
    if (node.count() == 0) raise_invalid_cdx("empty interior node");
    size_t child = node.count() - 1u;
    if (!upper.empty()) {
      size_t low = 0;
      size_t high = node.count();
      while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (tag.compare(node.interior_key(middle), upper) < 0) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      if (low < node.count()) child = low;
    }
    page = node.interior_child(child);
    walk.visit(page);
  }
}

// The entries of one leaf unpacked, so that a downward walk can take them from last to first
// (packed keys unpack only forwards). Reused from leaf to leaf.
class UnpackedLeaf {
 public:
  void unpack(const CdxPageView& node) {
    bytes_.clear();
    entries_.clear();
    CdxLeafCursor cursor(node);
    while (cursor.next()) {
      const CdxByteView key = cursor.key();
      entries_.push_back({bytes_.size(), key.size(), cursor.record()});
      bytes_.insert(bytes_.end(), key.begin(), key.end());
    }
  }
  size_t size() const { return entries_.size(); }
  CdxByteView key(size_t i) const { return {bytes_.data() + entries_[i].at, entries_[i].size}; }
  uint32_t record(size_t i) const { return entries_[i].record; }

 private:
  struct Entry {
    size_t at;
    size_t size;
    uint32_t record;
  };
  std::vector<uint8_t> bytes_;
  std::vector<Entry> entries_;
};

template <typename Deliver>
bool walk_range_down(const CdxTag& tag, const CdxKey& lower, const CdxKey& upper,
                     uint32_t& page_counter, Deliver&& deliver) {
  uint32_t leaf = descend_to_upper(tag, upper, page_counter);
  CdxPageWalk walk(leaf, tag.page_bound(), "leaf node cycle");
  CdxPageBytes storage;
  UnpackedLeaf entries;
  while (true) {
    ++page_counter;
    const CdxPageView node = tag.page(leaf, storage);
    if (!node.is_leaf()) raise_invalid_cdx("expected leaf node");
    entries.unpack(node);
    for (size_t i = entries.size(); i-- > 0;) {
      const CdxByteView key = entries.key(i);
      if (!upper.empty() && tag.compare(key, upper) >= 0) continue;
      if (tag.compare(key, lower) < 0) return true;
      check_record(entries.record(i));
      if (!deliver(key, entries.record(i))) return false;
    }
    if (node.left_sibling() == -1) return true;
    leaf = static_cast<uint32_t>(node.left_sibling());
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

CdxPageView read_cdx_page(std::istream& stream, uint64_t file_size, uint32_t page,
                          const CdxTagHeader& header, CdxPageBytes& storage) {
  count_provider(&ProviderTelemetryCounters::cdx_pages);
  CdxTagReader* current = current_cdx_reader();
  // A held page was checked with its reader's key length, and is read back only with it.
  const bool cached = current != nullptr && &current->stream == &stream &&
                      current->header.key_length == header.key_length;
  if (cached) {
    if (const uint8_t* held = find_cached_cdx_page(*current, page)) {
      return CdxPageView::trusted(held, header.key_length);
    }
  }
  read_cdx_bytes_into(stream, file_size, page, storage.data(), kCdxPageSize, "node outside file",
                      nullptr);
  const CdxPageView view(storage.data(), header.key_length);
  if (view.is_leaf()) view.check_leaf_entries();
  if (cached) {
    if (const uint8_t* held = admit_cdx_page(*current, page, storage)) {
      return CdxPageView::trusted(held, header.key_length);
    }
  }
  return view;
}

const CdxNode& read_cdx_node(std::istream& stream, uint64_t file_size, uint32_t page,
                             const CdxTagHeader& header, CdxNode& storage) {
  CdxPageBytes bytes;
  const CdxPageView view = read_cdx_page(stream, file_size, page, header, bytes);
  storage = parse_cdx_node({view.bytes(), kCdxPageSize}, 0, header, false);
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
                       const CdxKey& key, uint32_t& page_counter, CdxKey* fence,
                       CdxPageBytes& storage, CdxPageView& leaf) {
  refuse_large_file(file_size);
  if (fence != nullptr) fence->clear();
  leaf = CdxPageView();
  const CdxTag tag{stream, file_size, header};
  uint32_t page = header.root;
  CdxPageWalk walk(page, tag.page_bound(), "interior node cycle");
  while (true) {
    ++page_counter;
    const CdxPageView node = tag.page(page, storage);
    if (node.is_leaf()) {
      leaf = node;
      return page;
    }
    size_t low = 0;
    size_t high = node.count();
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      const CdxByteView probe = node.interior_key(middle);
      if (tag.compare(probe, key) < 0) {
        low = middle + 1;
        continue;
      }
      if (fence != nullptr && (fence->empty() || tag.compare(probe, *fence) < 0)) {
        fence->assign(probe.begin(), probe.end());
      }
      high = middle;
    }
    if (low == node.count()) return 0;
    page = node.interior_child(low);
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
    const bool finished = walk_range(
        tag, lower, upper, descending, page.pages_read,
        [&](CdxByteView key, uint32_t record) { return take_match(page, rule, key, record); });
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
    walk_range(tag, lower, upper, descending, pages, [&](CdxByteView, uint32_t record) {
      batch.push_back(record);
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
