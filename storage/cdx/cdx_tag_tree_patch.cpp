#include "storage/cdx/cdx_tag_tree_patch_internal.h"

#include <algorithm>

#include "core/telemetry/provider_telemetry_counters.h"
#include "storage/cdx/cdx_reader_internal.h"
#include "storage/cdx/cdx_writer_internal.h"

namespace pelmora77::database {

namespace {

constexpr size_t kMaxPathPages = 64;
constexpr uint32_t kMaxRootCollapse = 65;
constexpr uint32_t kLastNewPage = 0x7FFFFDFFu;
constexpr uint32_t kLeftField = 4;
constexpr uint32_t kRightField = 8;

std::string hex(const CdxKey& key) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(key.size() * 2);
  for (uint8_t byte : key) {
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
  }
  return out;
}

uint32_t largest_record(const std::vector<CdxLeafEntry>& entries, size_t begin, size_t end) {
  uint32_t largest = 0;
  for (size_t i = begin; i < end; ++i) largest = std::max(largest, entries[i].record);
  return largest;
}

bool same_entry(const CdxLeafEntry& a, const CdxLeafEntry& b) {
  return a.record == b.record && a.key == b.key;
}

}  // namespace

const std::vector<uint8_t>& CdxPatchSource::read(uint64_t offset, uint32_t length,
                                                 const std::string& message) {
  const auto key = std::make_pair(offset, length);
  if (auto found = cache_.find(key); found != cache_.end()) return found->second;
  std::vector<uint8_t> bytes =
      read_cdx_bytes(stream_, size_, offset, length, message, &position_hint_);
  if (length == kCdxPageSize) data::count_provider(&data::ProviderTelemetryCounters::cdx_pages);
  return cache_.emplace(key, std::move(bytes)).first->second;
}

void CdxPatchSource::fill_originals(CdxPatchSet& patch_set) {
  for (CdxPagePatch& patch : patch_set.patches) {
    if (patch.offset >= size_) continue;
    const auto key = std::make_pair(patch.offset, static_cast<uint32_t>(patch.bytes.size()));
    if (auto found = cache_.find(key); found != cache_.end()) {
      patch.original = std::move(found->second);
      cache_.erase(found);
      continue;
    }
    patch.original = read_cdx_bytes(stream_, size_, key.first, key.second, "delta original range",
                                    &position_hint_);
  }
}

// Keeps the pages from the root to the current node, so that a damaged tree whose pages loop
// or descend too deep fails instead of recursing without end.
class CdxTagPatcher::PathGuard {
 public:
  PathGuard(std::vector<uint32_t>& path, uint32_t page) : path_(path) {
    if (path.size() >= kMaxPathPages || std::find(path.begin(), path.end(), page) != path.end()) {
      raise_invalid_cdx("delta tree path cycle/depth");
    }
    path.push_back(page);
  }
  ~PathGuard() { path_.pop_back(); }
  PathGuard(const PathGuard&) = delete;
  PathGuard& operator=(const PathGuard&) = delete;

 private:
  std::vector<uint32_t>& path_;
};

CdxTagPatcher::CdxTagPatcher(CdxPatchSource& source, uint32_t& next_free_page,
                             const CdxTagHeader& header, CdxPatchSet& patch_set)
    : source_(source), next_free_page_(next_free_page), header_(header), patch_set_(patch_set) {}

uint32_t CdxTagPatcher::apply(const CdxTagChanges& changes) {
  for (const auto* list : {&changes.removals, &changes.insertions}) {
    for (const CdxLeafEntry& entry : *list) {
      if (entry.key.size() != header_.key_length || entry.record == 0) {
        raise_invalid_cdx("delta change key/record");
      }
    }
  }
  const uint32_t root = header_.root;
  for (const CdxLeafEntry& removal : changes.removals) {
    if (remove(root, removal, true)) continue;
    std::vector<CdxLeafEntry> found;
    find_by_record(root, removal.record, found);
    if (found.empty()) continue;
    auto exact = std::find_if(found.begin(), found.end(),
                              [&](const CdxLeafEntry& e) { return e.key == removal.key; });
    if (exact != found.end()) {
      remove(root, *exact, false);
    } else if (found.size() == 1) {
      remove(root, found.front(), false);
    } else {
      raise_invalid_cdx("delta record has multiple incompatible keys");
    }
  }
  if (!changes.insertions.empty()) insert(root, changes.insertions, 0, changes.insertions.size());
  // A clean root means no entry of the tag changed: the tree stays exactly as it is. This also
  // keeps an empty tag whose removals matched nothing from failing.
  if (!load_node(root).dirty) return root;
  const uint32_t new_root = finish_root(root, materialize(root));
  collect_patches();
  return new_root;
}

bool CdxTagPatcher::entry_less(const CdxKey& a_key, uint32_t a_record, const CdxKey& b_key,
                               uint32_t b_record) const {
  const int order = compare_cdx_keys(a_key, b_key, std::max(a_key.size(), b_key.size()));
  if (order != 0) return order < 0;
  return a_record < b_record;
}

size_t CdxTagPatcher::route(const CdxPatchNode& node, const CdxLeafEntry& entry) const {
  const auto& branches = node.branch_entries;
  const auto end = branches.end() - 1;
  const auto found = std::partition_point(branches.begin(), end, [&](const CdxBranchEntry& b) {
    return entry_less(b.key, b.record, entry.key, entry.record);
  });
  return static_cast<size_t>(found - branches.begin());
}

std::vector<uint8_t> CdxTagPatcher::read_page(uint32_t page) {
  if (page < kCdxHeaderSize || page % kCdxPageSize != 0 ||
      uint64_t{page} + kCdxPageSize > next_free_page_) {
    raise_invalid_cdx("delta page offset");
  }
  return source_.read(page, kCdxPageSize, "delta page read");
}

std::vector<uint8_t> CdxTagPatcher::page_bytes(uint32_t page) {
  if (auto found = modified_.find(page); found != modified_.end()) return found->second;
  return read_page(page);
}

CdxPatchNode& CdxTagPatcher::load_node(uint32_t page) {
  if (auto found = nodes_.find(page); found != nodes_.end()) return found->second;
  const std::vector<uint8_t> bytes = page_bytes(page);
  CdxNode parsed = parse_cdx_node(bytes, 0, header_, true);
  CdxPatchNode node;
  node.is_leaf = parsed.is_leaf;
  node.left = static_cast<int32_t>(load_cdx_u32_le(bytes, kLeftField));
  node.right = static_cast<int32_t>(load_cdx_u32_le(bytes, kRightField));
  if (node.is_leaf) {
    node.leaf_entries = std::move(parsed.leaf_entries);
  } else {
    const uint64_t stride = header_.key_length + 8u;
    node.branch_entries.reserve(parsed.interior_entries.size());
    for (size_t i = 0; i < parsed.interior_entries.size(); ++i) {
      CdxInteriorEntry& entry = parsed.interior_entries[i];
      const uint32_t record = load_cdx_u32_be(bytes, 12 + i * stride + header_.key_length);
      node.branch_entries.push_back({std::move(entry.key), record, entry.child});
    }
  }
  return nodes_.emplace(page, std::move(node)).first->second;
}

bool CdxTagPatcher::remove(uint32_t page, const CdxLeafEntry& entry, bool tolerant) {
  PathGuard guard(path_, page);
  CdxPatchNode& node = load_node(page);
  if (!node.is_leaf) {
    if (node.branch_entries.empty()) raise_invalid_cdx("delta empty interior");
    const uint32_t child = node.branch_entries[route(node, entry)].child;
    const bool removed = remove(child, entry, tolerant);
    if (removed) node.dirty = true;
    return removed;
  }
  auto& entries = node.leaf_entries;
  size_t at = static_cast<size_t>(std::partition_point(entries.begin(), entries.end(),
                                                       [&](const CdxLeafEntry& e) {
                                                         return entry_less(e.key, e.record,
                                                                           entry.key, entry.record);
                                                       }) -
                                  entries.begin());
  while (at < entries.size() && !node.removed.empty() && node.removed[at] != 0) ++at;
  if (at < entries.size() && same_entry(entries[at], entry)) {
    if (node.removed.empty()) node.removed.assign(entries.size(), 0);
    node.removed[at] = 1;
    ++node.removed_count;
    if (node.removed_count == entries.size()) {
      entries.clear();
      node.removed.clear();
      node.removed_count = 0;
    }
    node.dirty = true;
    return true;
  }
  if (tolerant) return false;
  std::string message = "delta removal is absent;offset=" + std::to_string(page) +
                        ";record=" + std::to_string(entry.record) + ";key=" + hex(entry.key);
  if (at < entries.size()) {
    message += ";found-record=" + std::to_string(entries[at].record) +
               ";found-key=" + hex(entries[at].key);
  }
  raise_invalid_cdx(message);
}

void CdxTagPatcher::find_by_record(uint32_t page, uint32_t record,
                                   std::vector<CdxLeafEntry>& found) {
  PathGuard guard(path_, page);
  const CdxPatchNode& node = load_node(page);
  if (!node.is_leaf) {
    for (const CdxBranchEntry& branch : node.branch_entries) {
      find_by_record(branch.child, record, found);
    }
    return;
  }
  for (size_t i = 0; i < node.leaf_entries.size(); ++i) {
    const bool flagged = !node.removed.empty() && node.removed[i] != 0;
    if (!flagged && node.leaf_entries[i].record == record) found.push_back(node.leaf_entries[i]);
  }
}

void CdxTagPatcher::insert(uint32_t page, const std::vector<CdxLeafEntry>& insertions, size_t first,
                           size_t last) {
  PathGuard guard(path_, page);
  CdxPatchNode& node = load_node(page);
  if (node.is_leaf) {
    node.leaf_entries.insert(node.leaf_entries.end(), insertions.begin() + first,
                             insertions.begin() + last);
    node.inserted += static_cast<uint32_t>(last - first);
    if (!node.removed.empty()) node.removed.resize(node.leaf_entries.size(), 0);
    node.dirty = true;
    return;
  }
  if (node.branch_entries.empty()) raise_invalid_cdx("delta empty interior");
  const auto& branches = node.branch_entries;
  size_t i = first;
  while (i < last) {
    const size_t c = route(node, insertions[i]);
    size_t j = i + 1;
    while (j < last) {
      const CdxLeafEntry& next = insertions[j];
      const bool after_previous =
          c == 0 || entry_less(branches[c - 1].key, branches[c - 1].record, next.key, next.record);
      const bool within = c + 1 == branches.size() ||
                          !entry_less(branches[c].key, branches[c].record, next.key, next.record);
      if (!after_previous || !within) break;
      ++j;
    }
    insert(branches[c].child, insertions, i, j);
    i = j;
  }
  node.dirty = true;
}

CdxTagPatcher::Separators CdxTagPatcher::materialize(uint32_t page) {
  // Guarded like the walks: dirty nodes of a damaged file could otherwise link into a loop.
  PathGuard guard(path_, page);
  CdxPatchNode& node = load_node(page);
  if (!node.dirty) {
    if (node.is_leaf) {
      if (node.leaf_entries.empty()) raise_invalid_cdx("delta unchanged empty leaf");
      const CdxLeafEntry& last = node.leaf_entries.back();
      return {{last.key, last.record, page}};
    }
    if (node.branch_entries.empty()) raise_invalid_cdx("delta empty interior");
    const CdxBranchEntry& last = node.branch_entries.back();
    return {{last.key, last.record, page}};
  }
  if (!node.is_leaf) {
    const std::vector<CdxBranchEntry> old_entries = node.branch_entries;
    Separators entries;
    for (const CdxBranchEntry& branch : old_entries) {
      auto child = nodes_.find(branch.child);
      if (child == nodes_.end() || !child->second.dirty) {
        entries.push_back(branch);
        continue;
      }
      Separators separators = materialize(branch.child);
      entries.insert(entries.end(), std::make_move_iterator(separators.begin()),
                     std::make_move_iterator(separators.end()));
    }
    CdxPatchNode rebuilt = load_node(page);
    rebuilt.branch_entries = std::move(entries);
    return serialize(page, std::move(rebuilt));
  }

  CdxPatchNode leaf = node;
  auto less = [&](const CdxLeafEntry& a, const CdxLeafEntry& b) {
    return entry_less(a.key, a.record, b.key, b.record);
  };
  if (leaf.removed_count > 0) {
    std::vector<CdxLeafEntry> kept;
    kept.reserve(leaf.leaf_entries.size() - leaf.removed_count);
    for (size_t i = 0; i < leaf.leaf_entries.size(); ++i) {
      if (leaf.removed[i] == 0) kept.push_back(std::move(leaf.leaf_entries[i]));
    }
    leaf.leaf_entries = std::move(kept);
  }
  leaf.removed.clear();
  leaf.removed_count = 0;
  if (leaf.inserted > 0) {
    auto& entries = leaf.leaf_entries;
    const auto middle = entries.end() - leaf.inserted;
    std::sort(middle, entries.end(), less);
    for (auto it = middle; it != entries.end(); ++it) {
      if (it != middle && same_entry(*(it - 1), *it)) {
        raise_invalid_cdx("delta insertion already exists");
      }
      auto at = std::lower_bound(entries.begin(), middle, *it, less);
      for (; at != middle && !less(*it, *at); ++at) {
        if (same_entry(*at, *it)) raise_invalid_cdx("delta insertion already exists");
      }
    }
    std::inplace_merge(entries.begin(), middle, entries.end(), less);
    leaf.inserted = 0;
  }
  return serialize(page, std::move(leaf));
}

CdxTagPatcher::Separators CdxTagPatcher::serialize(uint32_t page, CdxPatchNode node) {
  const uint16_t width = header_.key_length;
  const size_t count = node.is_leaf ? node.leaf_entries.size() : node.branch_entries.size();
  if (count == 0) {
    set_sibling(node.left, kRightField, node.right);
    set_sibling(node.right, kLeftField, node.left);
    return {};
  }
  std::vector<uint32_t> sizes;
  CdxLeafPacking packing;
  if (node.is_leaf) {
    packing = cdx_leaf_packing(width, largest_record(node.leaf_entries, 0, count));
    sizes = cdx_leaf_fits(node.leaf_entries, width, packing)
                ? std::vector<uint32_t>{static_cast<uint32_t>(count)}
                : plan_cdx_leaves(node.leaf_entries, width);
  } else {
    const uint32_t capacity = kCdxInteriorArea / (width + 8u);
    if (capacity < 2) raise_invalid_cdx("delta node capacity");
    sizes = count <= capacity ? std::vector<uint32_t>{static_cast<uint32_t>(count)}
                              : split_cdx_evenly(static_cast<uint32_t>(count), capacity);
  }
  auto separator_of = [&](const CdxPatchNode& part, uint32_t at) -> CdxBranchEntry {
    if (part.is_leaf) return {part.leaf_entries.back().key, part.leaf_entries.back().record, at};
    return {part.branch_entries.back().key, part.branch_entries.back().record, at};
  };
  if (sizes.size() == 1) {
    const int32_t left = node.left;
    const int32_t right = node.right;
    const bool is_leaf = node.is_leaf;
    Separators separators{separator_of(node, page)};
    encode_page(page, std::move(node), is_leaf ? &packing : nullptr);
    set_sibling(left, kRightField, static_cast<int32_t>(page));
    set_sibling(right, kLeftField, static_cast<int32_t>(page));
    return separators;
  }

  std::vector<uint32_t> pages{page};
  for (size_t k = 1; k < sizes.size(); ++k) pages.push_back(take_new_page());
  Separators separators;
  size_t begin = 0;
  for (size_t k = 0; k < sizes.size(); ++k) {
    CdxPatchNode part;
    part.is_leaf = node.is_leaf;
    part.left = k == 0 ? node.left : static_cast<int32_t>(pages[k - 1]);
    part.right = k + 1 == sizes.size() ? node.right : static_cast<int32_t>(pages[k + 1]);
    const size_t end = begin + sizes[k];
    if (node.is_leaf) {
      part.leaf_entries.assign(node.leaf_entries.begin() + begin, node.leaf_entries.begin() + end);
    } else {
      part.branch_entries.assign(node.branch_entries.begin() + begin,
                                 node.branch_entries.begin() + end);
    }
    begin = end;
    separators.push_back(separator_of(part, pages[k]));
    if (part.is_leaf) {
      const CdxLeafPacking part_packing =
          cdx_leaf_packing(width, largest_record(part.leaf_entries, 0, part.leaf_entries.size()));
      encode_page(pages[k], std::move(part), &part_packing);
    } else {
      encode_page(pages[k], std::move(part), nullptr);
    }
  }
  set_sibling(node.left, kRightField, static_cast<int32_t>(pages.front()));
  set_sibling(node.right, kLeftField, static_cast<int32_t>(pages.back()));
  return separators;
}

void CdxTagPatcher::encode_page(uint32_t page, CdxPatchNode node, const CdxLeafPacking* packing) {
  const uint16_t width = header_.key_length;
  std::vector<uint8_t> bytes(kCdxPageSize, 0);
  if (node.is_leaf) {
    const size_t count = node.leaf_entries.size();
    const CdxLeafPacking own =
        packing != nullptr ? *packing
                           : cdx_leaf_packing(width, largest_record(node.leaf_entries, 0, count));
    if (count > 65535) raise_invalid_cdx("writer node count");
    store_cdx_u16_le(bytes, 2, static_cast<uint16_t>(count));
    encode_cdx_leaf(bytes, 0, node.leaf_entries, width, own);
  } else {
    const uint32_t capacity = kCdxInteriorArea / (width + 8u);
    const size_t count = node.branch_entries.size();
    if (count > capacity) raise_invalid_cdx("delta branch overflow");
    store_cdx_u16_le(bytes, 2, static_cast<uint16_t>(count));
    for (size_t j = 0; j < count; ++j) {
      const CdxBranchEntry& entry = node.branch_entries[j];
      if (entry.key.size() != width) raise_invalid_cdx("delta maximum key width");
      const uint64_t at = 12 + j * (width + 8u);
      std::copy(entry.key.begin(), entry.key.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
      store_cdx_u32_be(bytes, at + width, entry.record);
      store_cdx_u32_be(bytes, at + width + 4, entry.child);
    }
  }
  bytes[0] = node.is_leaf ? 2 : 0;
  bytes[1] = 0;
  store_cdx_u32_le(bytes, kLeftField, static_cast<uint32_t>(node.left));
  store_cdx_u32_le(bytes, kRightField, static_cast<uint32_t>(node.right));
  modified_[page] = std::move(bytes);
  node.dirty = false;
  node.inserted = 0;
  node.removed.clear();
  node.removed_count = 0;
  nodes_[page] = std::move(node);
}

void CdxTagPatcher::set_sibling(int32_t page, uint32_t field, int32_t value) {
  if (page == -1) return;
  const auto at = static_cast<uint32_t>(page);
  if (auto found = modified_.find(at); found != modified_.end()) {
    store_cdx_u32_le(found->second, field, static_cast<uint32_t>(value));
  } else {
    std::vector<uint8_t> bytes = read_page(at);
    if (load_cdx_u32_le(bytes, field) != static_cast<uint32_t>(value)) {
      store_cdx_u32_le(bytes, field, static_cast<uint32_t>(value));
      modified_[at] = std::move(bytes);
    }
  }
  if (auto node = nodes_.find(at); node != nodes_.end()) {
    (field == kLeftField ? node->second.left : node->second.right) = value;
  }
}

uint32_t CdxTagPatcher::take_new_page() {
  if (next_free_page_ > kLastNewPage) raise_invalid_cdx("delta page address overflow");
  const uint32_t page = next_free_page_;
  next_free_page_ += kCdxPageSize;
  return page;
}

uint32_t CdxTagPatcher::finish_root(uint32_t root, Separators separators) {
  uint32_t candidate = root;
  if (separators.empty()) {
    CdxPatchNode empty;
    empty.is_leaf = true;
    encode_page(root, std::move(empty), nullptr);
  } else {
    while (separators.size() > 1) {
      const uint32_t page = take_new_page();
      CdxPatchNode grown;
      grown.branch_entries = std::move(separators);
      separators = serialize(page, std::move(grown));
    }
    candidate = separators.front().child;
    bool stopped = false;
    for (uint32_t step = 0; step < kMaxRootCollapse && !stopped; ++step) {
      const CdxPatchNode& node = load_node(candidate);
      if (node.is_leaf || node.branch_entries.size() != 1) {
        stopped = true;
      } else {
        candidate = node.branch_entries.front().child;
      }
    }
    if (!stopped) raise_invalid_cdx("delta root collapse depth");
    if (candidate != root) {
      std::vector<uint8_t> old_root = page_bytes(root);
      old_root[0] = static_cast<uint8_t>(old_root[0] & ~1u);
      modified_[root] = std::move(old_root);
    }
  }
  std::vector<uint8_t> bytes = page_bytes(candidate);
  bytes[0] = static_cast<uint8_t>(bytes[0] | 1u);
  store_cdx_u32_le(bytes, kLeftField, 0xFFFFFFFFu);
  store_cdx_u32_le(bytes, kRightField, 0xFFFFFFFFu);
  modified_[candidate] = std::move(bytes);
  return candidate;
}

void CdxTagPatcher::collect_patches() {
  for (auto& [page, bytes] : modified_) {
    if (page < source_.size() && source_.read(page, kCdxPageSize, "delta original page") == bytes) {
      continue;
    }
    patch_set_.patches.push_back({page, {}, bytes});
  }
}

}  // namespace pelmora77::database
