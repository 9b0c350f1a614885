#include "storage/cdx/cdx_writer.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "platform/file_system.h"
#include "platform/os_file.h"
#include "storage/cdx/cdx_reader_internal.h"
#include "storage/cdx/cdx_writer_internal.h"
#include "storage/dbf/file_system_failure.h"

namespace pelmora77::database {

namespace {

// Readers take sibling offsets as signed 32-bit values, -1 meaning none: the last page must
// start below 2^31.
constexpr uint64_t kLastPageOffset = 0x7FFFFE00u;
// A leaf entry packs its duplicate and trailing counts under one-byte masks; a key length above
// 255 would let those counts overflow them.
constexpr uint16_t kLargestKeyLength = 255;

uint32_t bit_length(uint64_t value) {
  uint32_t bits = 0;
  while (value != 0) {
    ++bits;
    value >>= 1;
  }
  return bits;
}

bool fits(const std::vector<uint8_t>& bytes, uint64_t offset, uint64_t length) {
  return offset <= bytes.size() && bytes.size() - offset >= length;
}

// The leaf compression of one key in a sequence: shared leading bytes, trailing spaces and the
// bytes actually stored.
struct KeyCompression {
  uint32_t duplicate = 0;
  uint32_t trailing = 0;
  uint32_t stored = 0;
};

uint32_t trailing_spaces(const CdxKey& key) {
  uint32_t count = 0;
  while (count < key.size() && key[key.size() - 1 - count] == 0x20) ++count;
  return count;
}

KeyCompression compress_key(const CdxKey& key, const CdxKey* previous, uint16_t key_length) {
  if (key.size() != key_length || (previous != nullptr && previous->size() != key_length)) {
    raise_invalid_cdx("writer key width");
  }
  KeyCompression result;
  result.trailing = trailing_spaces(key);
  const uint32_t kept = key_length - result.trailing;
  if (previous != nullptr) {
    const uint32_t limit = std::min<uint32_t>(kept, key_length - trailing_spaces(*previous));
    while (result.duplicate < limit && key[result.duplicate] == (*previous)[result.duplicate]) {
      ++result.duplicate;
    }
  }
  result.stored = key_length - result.duplicate - result.trailing;
  return result;
}

void check_key_length(uint16_t key_length) {
  if (key_length == 0 || key_length > kLargestKeyLength) raise_invalid_cdx("writer key length");
}

bool entry_less(const CdxLeafEntry& a, const CdxLeafEntry& b, uint16_t key_length) {
  const int order = compare_cdx_keys(a.key, b.key, key_length);
  if (order != 0) return order < 0;
  return a.record < b.record;
}

uint32_t largest_record(const std::vector<CdxLeafEntry>& entries, size_t begin, size_t end) {
  uint32_t largest = 0;
  for (size_t i = begin; i < end; ++i) largest = std::max(largest, entries[i].record);
  return largest;
}

CdxPlannedNode make_leaf(std::vector<CdxLeafEntry> entries) {
  CdxPlannedNode node;
  node.is_leaf = true;
  if (!entries.empty()) {
    node.last_key = entries.back().key;
    node.last_record = entries.back().record;
  }
  node.leaf_entries = std::move(entries);
  return node;
}

std::vector<uint8_t> encode_interior(const CdxTreePlan& plan, const CdxPlannedNode& node,
                                     uint16_t key_length) {
  std::vector<uint8_t> page(kCdxPageSize, 0);
  const uint32_t capacity = kCdxInteriorArea / (key_length + 8u);
  if (node.children.size() > capacity) raise_invalid_cdx("writer interior overflow");
  for (size_t j = 0; j < node.children.size(); ++j) {
    const CdxPlannedNode& child = plan.nodes.at(node.children[j]);
    const uint64_t at = 12 + j * (key_length + 8u);
    if (child.last_key.size() > key_length) raise_invalid_cdx("writer key width");
    std::copy(child.last_key.begin(), child.last_key.end(), page.begin() + at);
    store_cdx_u32_be(page, at + key_length, child.last_record);
    store_cdx_u32_be(page, at + key_length + 4, child.page);
  }
  return page;
}

void write_page(platform::OsFile& output, uint64_t offset, const std::vector<uint8_t>& bytes,
                const char* message) {
  if (!output.seek(offset)) throw std::runtime_error(message);
  for (size_t done = 0; done < bytes.size();) {
    uint32_t written = 0;
    if (!output.write(bytes.data() + done, static_cast<uint32_t>(bytes.size() - done), &written) ||
        written == 0) {
      throw std::runtime_error(message);
    }
    done += written;
  }
}

std::vector<uint8_t> read_template_header(std::istream& stream, uint64_t size, uint64_t offset,
                                          const char* message) {
  return read_cdx_bytes(stream, size, offset, kCdxHeaderSize, message);
}

// The spelling of the path with links and "." or ".." parts resolved, as far as it exists.
std::string normal_text(const std::filesystem::path& path) {
  std::u16string resolved;
  if (!platform::weakly_canonical_path(path.u16string(), &resolved))
    return path.lexically_normal().string();
  return std::filesystem::path(resolved).lexically_normal().string();
}

}  // namespace

void store_cdx_u32_le(std::vector<uint8_t>& bytes, uint64_t offset, uint32_t value) {
  if (!fits(bytes, offset, 4)) raise_invalid_cdx("writer u32 outside file");
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void store_cdx_u32_be(std::vector<uint8_t>& bytes, uint64_t offset, uint32_t value) {
  if (!fits(bytes, offset, 4)) raise_invalid_cdx("writer be32 outside file");
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void store_cdx_u16_le(std::vector<uint8_t>& bytes, uint64_t offset, uint16_t value) {
  if (!fits(bytes, offset, 2)) raise_invalid_cdx("writer u16 outside file");
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint32_t load_cdx_u32_le(const std::vector<uint8_t>& bytes, uint64_t offset) {
  return read_cdx_u32(bytes, offset);
}

uint32_t load_cdx_u32_be(const std::vector<uint8_t>& bytes, uint64_t offset) {
  return read_cdx_be32(bytes, offset);
}

CdxLeafPacking cdx_leaf_packing(uint16_t key_length, uint32_t max_record) {
  check_key_length(key_length);
  const uint32_t d = bit_length(key_length);
  const uint32_t r = bit_length(max_record);
  uint32_t entry_bytes = (2 * d + r + 7) / 8;
  if (entry_bytes == 0 || entry_bytes > 8) raise_invalid_cdx("writer packed record width");
  uint32_t record_bits = 8 * entry_bytes - 2 * d;
  if (record_bits == 0) {
    if (entry_bytes == 8) raise_invalid_cdx("writer packed record width");
    ++entry_bytes;
    record_bits = 8;
  }
  if (record_bits > 32) raise_invalid_cdx("writer record bit width");
  CdxLeafPacking packing;
  packing.record_bits = static_cast<uint8_t>(record_bits);
  packing.duplicate_bits = packing.trailing_bits = static_cast<uint8_t>(d);
  packing.entry_bytes = static_cast<uint8_t>(entry_bytes);
  packing.record_mask =
      record_bits == 32 ? 0xFFFFFFFFu : static_cast<uint32_t>((uint64_t{1} << record_bits) - 1);
  packing.duplicate_mask = packing.trailing_mask = static_cast<uint8_t>((1u << d) - 1);
  return packing;
}

bool cdx_leaf_fits(const std::vector<CdxLeafEntry>& entries, uint16_t key_length,
                   const CdxLeafPacking& packing) {
  uint64_t total = 0;
  const CdxKey* previous = nullptr;
  for (const CdxLeafEntry& entry : entries) {
    if (entry.key.size() != key_length || entry.record == 0 || entry.record > packing.record_mask) {
      raise_invalid_cdx("writer leaf key or record width");
    }
    total += packing.entry_bytes + compress_key(entry.key, previous, key_length).stored;
    previous = &entry.key;
  }
  return total <= kCdxLeafArea;
}

std::vector<uint32_t> plan_cdx_leaves(const std::vector<CdxLeafEntry>& entries,
                                      uint16_t key_length) {
  std::vector<uint32_t> sizes;
  if (entries.empty()) return sizes;
  CdxLeafPacking packing = cdx_leaf_packing(key_length, entries.front().record);
  uint32_t count = 0;
  uint64_t total_stored = 0;
  uint32_t largest = 0;
  const CdxKey* previous = nullptr;
  for (const CdxLeafEntry& entry : entries) {
    const uint32_t candidate_largest = std::max(largest, entry.record);
    if (packing.record_mask < candidate_largest) {
      packing = cdx_leaf_packing(key_length, candidate_largest);
    }
    const uint32_t stored = compress_key(entry.key, previous, key_length).stored;
    previous = &entry.key;
    if (uint64_t{packing.entry_bytes} * (count + 1) + total_stored + stored <= kCdxLeafArea) {
      ++count;
      total_stored += stored;
      largest = candidate_largest;
      continue;
    }
    if (count == 0) raise_invalid_cdx("writer leaf entry overflow");
    sizes.push_back(count);
    packing = cdx_leaf_packing(key_length, entry.record);
    count = 1;
    largest = entry.record;
    total_stored = key_length - trailing_spaces(entry.key);
    if (packing.entry_bytes + total_stored > kCdxLeafArea) {
      raise_invalid_cdx("writer leaf entry overflow");
    }
  }
  sizes.push_back(count);
  return sizes;
}

std::vector<uint32_t> split_cdx_evenly(uint32_t count, uint32_t capacity) {
  if (count == 0 || capacity == 0) raise_invalid_cdx("writer empty tree capacity");
  const uint32_t groups = count / capacity + (count % capacity != 0 ? 1 : 0);
  std::vector<uint32_t> sizes(groups, count / groups);
  for (uint32_t i = 0; i < count % groups; ++i) ++sizes[i];
  return sizes;
}

CdxTreePlan build_cdx_tree(std::vector<CdxLeafEntry> entries, uint16_t key_length) {
  check_key_length(key_length);
  for (const CdxLeafEntry& entry : entries) {
    if (entry.key.size() != key_length) raise_invalid_cdx("writer key width");
    if (entry.record == 0) raise_invalid_cdx("writer record number is zero");
  }
  std::sort(entries.begin(), entries.end(),
            [key_length](const auto& a, const auto& b) { return entry_less(a, b, key_length); });
  CdxTreePlan plan;
  if (entries.empty()) {
    plan.nodes.push_back(make_leaf({}));
    plan.root = 0;
    return plan;
  }
  std::vector<uint32_t> level;
  const CdxLeafPacking whole =
      cdx_leaf_packing(key_length, largest_record(entries, 0, entries.size()));
  if (cdx_leaf_fits(entries, key_length, whole)) {
    plan.nodes.push_back(make_leaf(std::move(entries)));
    level.push_back(0);
  } else {
    size_t begin = 0;
    for (uint32_t size : plan_cdx_leaves(entries, key_length)) {
      std::vector<CdxLeafEntry> run(std::make_move_iterator(entries.begin() + begin),
                                    std::make_move_iterator(entries.begin() + begin + size));
      begin += size;
      level.push_back(static_cast<uint32_t>(plan.nodes.size()));
      plan.nodes.push_back(make_leaf(std::move(run)));
    }
  }
  const uint32_t capacity = kCdxInteriorArea / (key_length + 8u);
  while (level.size() > 1) {
    if (capacity < 2) raise_invalid_cdx("writer interior capacity");
    std::vector<uint32_t> next;
    size_t begin = 0;
    for (uint32_t size : split_cdx_evenly(static_cast<uint32_t>(level.size()), capacity)) {
      CdxPlannedNode node;
      node.children.assign(level.begin() + begin, level.begin() + begin + size);
      begin += size;
      const CdxPlannedNode& last = plan.nodes[node.children.back()];
      node.last_key = last.last_key;
      node.last_record = last.last_record;
      next.push_back(static_cast<uint32_t>(plan.nodes.size()));
      plan.nodes.push_back(std::move(node));
    }
    level = std::move(next);
  }
  plan.root = level.front();
  return plan;
}

void assign_cdx_pages(CdxTreePlan& plan, uint64_t& next_page) {
  for (CdxPlannedNode& node : plan.nodes) {
    if (next_page > kLastPageOffset) raise_invalid_cdx("writer CDX exceeds offset range");
    node.page = static_cast<uint32_t>(next_page);
    next_page += kCdxPageSize;
  }
}

void encode_cdx_leaf(std::vector<uint8_t>& page, uint64_t base,
                     const std::vector<CdxLeafEntry>& entries, uint16_t key_length,
                     const CdxLeafPacking& packing) {
  if (!fits(page, base, kCdxPageSize)) raise_invalid_cdx("writer u32 outside file");
  store_cdx_u32_le(page, base + 14, packing.record_mask);
  page[base + 18] = packing.duplicate_mask;
  page[base + 19] = packing.trailing_mask;
  page[base + 20] = packing.record_bits;
  page[base + 21] = packing.duplicate_bits;
  page[base + 22] = packing.trailing_bits;
  page[base + 23] = packing.entry_bytes;
  uint32_t space = kCdxLeafArea;
  const uint64_t packed_total = uint64_t{entries.size()} * packing.entry_bytes;
  bool zero_record = false;
  const CdxKey* previous = nullptr;
  for (size_t i = 0; i < entries.size(); ++i) {
    const CdxLeafEntry& entry = entries[i];
    if (entry.key.size() != key_length || entry.record > packing.record_mask) {
      raise_invalid_cdx("writer leaf key or record width");
    }
    zero_record = zero_record || entry.record == 0;
    const KeyCompression c = compress_key(entry.key, previous, key_length);
    previous = &entry.key;
    if (c.stored > space || space - c.stored < packed_total)
      raise_invalid_cdx("writer leaf overflow");
    space -= c.stored;
    std::copy(entry.key.begin() + c.duplicate, entry.key.begin() + c.duplicate + c.stored,
              page.begin() + base + 24 + space);
    const uint64_t packed =
        uint64_t{entry.record} | (uint64_t{c.duplicate} << packing.record_bits) |
        (uint64_t{c.trailing} << (packing.record_bits + packing.duplicate_bits));
    for (unsigned k = 0; k < packing.entry_bytes; ++k) {
      page[base + 24 + i * packing.entry_bytes + k] = static_cast<uint8_t>(packed >> (8 * k));
    }
  }
  if (zero_record) raise_invalid_cdx("writer leaf key or record width");
  store_cdx_u16_le(page, base + 12, static_cast<uint16_t>(space - packed_total));
}

void write_cdx_nodes(platform::OsFile& output, const CdxTreePlan& plan, uint16_t key_length) {
  for (size_t i = 0; i < plan.nodes.size(); ++i) {
    const CdxPlannedNode& node = plan.nodes[i];
    const size_t count = node.is_leaf ? node.leaf_entries.size() : node.children.size();
    if (count > 65535) raise_invalid_cdx("writer node count");
    std::vector<uint8_t> page;
    int32_t left = -1;
    int32_t right = -1;
    if (node.is_leaf) {
      page.assign(kCdxPageSize, 0);
      if (i > 0 && plan.nodes[i - 1].is_leaf) left = static_cast<int32_t>(plan.nodes[i - 1].page);
      if (i + 1 < plan.nodes.size() && plan.nodes[i + 1].is_leaf) {
        right = static_cast<int32_t>(plan.nodes[i + 1].page);
      }
      const CdxLeafPacking packing = cdx_leaf_packing(
          key_length, largest_record(node.leaf_entries, 0, node.leaf_entries.size()));
      encode_cdx_leaf(page, 0, node.leaf_entries, key_length, packing);
    } else {
      page = encode_interior(plan, node, key_length);
    }
    page[0] = static_cast<uint8_t>((i == plan.root ? 1 : 0) + (node.is_leaf ? 2 : 0));
    page[1] = 0;
    store_cdx_u16_le(page, 2, static_cast<uint16_t>(count));
    store_cdx_u32_le(page, 4, static_cast<uint32_t>(left));
    store_cdx_u32_le(page, 8, static_cast<uint32_t>(right));
    write_page(output, node.page, page, "cannot write CDX tree node");
  }
}

void finish_cdx_header(std::vector<uint8_t>& bytes, uint64_t offset, bool bump_version) {
  if (!fits(bytes, offset, kCdxHeaderSize)) raise_invalid_cdx("writer header outside output");
  store_cdx_u32_le(bytes, offset + 4, 0);
  const uint32_t version = load_cdx_u32_be(bytes, offset + 8);
  if (!bump_version) {
    store_cdx_u32_be(bytes, offset + 8, 0);
    return;
  }
  if (version == 0xFFFFFFFFu) raise_invalid_cdx("writer CDX version overflow");
  store_cdx_u32_be(bytes, offset + 8, version + 1);
}

void write_cdx(const std::filesystem::path& template_path, const std::filesystem::path& output_path,
               const CdxTagProducer& producer) {
  if (normal_text(template_path) == normal_text(output_path)) {
    throw std::invalid_argument("CDX output must differ from template");
  }
  platform::PathInfo output_info;
  if (!platform::path_info(output_path.u16string(), &output_info))
    throw_file_system_failure("exists", output_path);
  if (output_info.kind != platform::PathKind::missing)
    throw std::invalid_argument("CDX output already exists");
  if (!producer) throw std::invalid_argument("CDX tag producer is empty");

  CdxFileStream input = open_cdx_file(template_path);
  const uint64_t input_size = cdx_file_size(input);
  const CdxTagHeader directory = read_cdx_tag_header(input, input_size, 0);
  const std::vector<CdxDirectoryEntry> tags = read_cdx_directory(input, input_size, directory);
  if (tags.empty()) raise_invalid_cdx("writer template has no tags");
  const uint64_t header_area = uint64_t{kCdxHeaderSize} * (tags.size() + 1);
  if (header_area >= (uint64_t{1} << 32)) raise_invalid_cdx("writer header offsets");

  platform::OsFile output;
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::write;
  options.share = platform::share_read | platform::share_write;
  options.disposition = platform::FileDisposition::create_always;
  if (!output.open(output_path.u16string(), options)) {
    throw std::runtime_error("cannot create CDX output: " + output_path.string());
  }
  const std::string initialize_failure = "cannot initialize CDX output: " + output_path.string();
  write_page(output, 0, std::vector<uint8_t>(header_area, 0), initialize_failure.c_str());
  uint64_t next_page = header_area;

  std::vector<CdxLeafEntry> directory_entries;
  for (size_t i = 0; i < tags.size(); ++i) {
    const CdxDirectoryEntry& tag = tags[i];
    const CdxTagHeader header = read_cdx_tag_header(input, input_size, tag.header_offset);
    if (header.descending) {
      throw std::runtime_error("descending CDX tag serialization is unsupported");
    }
    const CdxTagMetadata metadata{
        tag.name,    header.key_expression, header.filter_expression, tag.header_offset,
        header.root, header.key_length,     header.options,           header.descending};
    CdxTagEntries produced = producer(metadata);
    if (!cdx_tag_name_matches(produced.name, tag.name)) {
      throw std::runtime_error("CDX producer returned a mismatched tag");
    }
    cdx_leaf_packing(header.key_length,
                     largest_record(produced.entries, 0, produced.entries.size()));
    CdxTreePlan plan = build_cdx_tree(std::move(produced.entries), header.key_length);
    assign_cdx_pages(plan, next_page);

    std::vector<uint8_t> bytes = read_template_header(input, input_size, tag.header_offset,
                                                      "writer template tag header outside input");
    store_cdx_u32_le(bytes, 0, plan.nodes[plan.root].page);
    finish_cdx_header(bytes, 0, false);
    const uint32_t header_offset = static_cast<uint32_t>(kCdxHeaderSize * (i + 1));
    write_page(output, header_offset, bytes, "cannot write CDX tag header");
    write_cdx_nodes(output, plan, header.key_length);

    CdxLeafEntry entry;
    entry.key.assign(tag.name.begin(), tag.name.end());
    if (entry.key.size() < directory.key_length) entry.key.resize(directory.key_length, 0x20);
    entry.record = header_offset;
    directory_entries.push_back(std::move(entry));
  }

  cdx_leaf_packing(directory.key_length,
                   largest_record(directory_entries, 0, directory_entries.size()));
  CdxTreePlan plan = build_cdx_tree(std::move(directory_entries), directory.key_length);
  assign_cdx_pages(plan, next_page);
  std::vector<uint8_t> bytes =
      read_template_header(input, input_size, 0, "writer template header outside input");
  store_cdx_u32_le(bytes, 0, plan.nodes[plan.root].page);
  finish_cdx_header(bytes, 0, true);
  write_page(output, 0, bytes, "cannot write CDX directory header");
  write_cdx_nodes(output, plan, directory.key_length);
}

}  // namespace pelmora77::database
