#include "storage/cdx/cdx_format.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "storage/cdx/cdx_page_walk_internal.h"

namespace pelmora77::database {

namespace {

bool fits(CdxByteView bytes, uint64_t offset, uint64_t length) {
  return offset <= bytes.size() && bytes.size() - offset >= length;
}

constexpr std::array<uint16_t, 256> make_weights() {
  std::array<uint16_t, 256> weights{};
  for (unsigned b = 0; b < 256; ++b) weights[b] = static_cast<uint16_t>(2 * b);
  weights[0xA8] = 395;  // Ё just after Е
  weights[0xB8] = 459;  // ё just after е
  weights[0xB9] = 129;  // № between @ and A
  return weights;
}
constexpr std::array<uint16_t, 256> kWeights = make_weights();

uint8_t byte_or_space(CdxByteView key, size_t i) { return i < key.size() ? key[i] : 0x20; }

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void parse_interior(CdxByteView bytes, uint64_t page, uint16_t count, uint16_t key_length,
                    CdxNode& node) {
  if (key_length == 0 || count > kCdxInteriorArea / (key_length + 8u)) {
    raise_invalid_cdx("interior entries");
  }
  node.interior_entries.reserve(count);
  const uint64_t stride = key_length + 8u;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = page + 12 + i * stride;
    if (!fits(bytes, at, stride)) raise_invalid_cdx("interior entry outside file");
    CdxInteriorEntry entry;
    entry.key.assign(bytes.begin() + at, bytes.begin() + at + key_length);
    entry.child = read_cdx_be32(bytes, at + key_length + 4);
    node.interior_entries.push_back(std::move(entry));
  }
}

uint64_t shift_right(uint64_t value, unsigned bits) { return bits >= 64 ? 0 : value >> bits; }

void parse_leaf(CdxByteView bytes, uint64_t page, uint16_t count, uint16_t key_length,
                bool pad_keys, CdxNode& node) {
  const uint32_t record_mask = read_cdx_u32(bytes, page + 14);
  const uint8_t duplicate_mask = bytes[page + 18];
  const uint8_t trailing_mask = bytes[page + 19];
  const uint8_t record_bits = bytes[page + 20];
  const uint8_t duplicate_bits = bytes[page + 21];
  const uint8_t width = bytes[page + 23];
  if (width == 0 || width > 8 || count > kCdxLeafArea / width) {
    raise_invalid_cdx("leaf packed entries");
  }
  node.leaf_entries.reserve(count);
  uint32_t space = kCdxLeafArea;
  size_t previous_length = 0;
  const CdxKey* previous = nullptr;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t packed_at = page + 24 + i * width;
    uint64_t value = 0;
    for (unsigned k = 0; k < width; ++k) {
      value |= static_cast<uint64_t>(bytes[packed_at + k]) << (8 * k);
    }
    const uint32_t record = static_cast<uint32_t>(value) & record_mask;
    const uint64_t after_record = shift_right(value, record_bits);
    const uint32_t duplicate = static_cast<uint32_t>(after_record) & duplicate_mask;
    const uint32_t trailing =
        static_cast<uint32_t>(shift_right(after_record, duplicate_bits)) & trailing_mask;
    if (duplicate + trailing > key_length) raise_invalid_cdx("leaf key compression");
    const uint32_t stored = key_length - trailing - duplicate;
    if (stored > space) raise_invalid_cdx("leaf key bytes");
    space -= stored;
    if (duplicate > previous_length) raise_invalid_cdx("leaf key prefix");
    const uint64_t stored_at = page + 24 + space;
    if (!fits(bytes, stored_at, stored)) raise_invalid_cdx("leaf key value outside file");
    CdxLeafEntry entry;
    entry.record = record;
    entry.key.reserve(pad_keys ? key_length : key_length - trailing);
    if (duplicate > 0) entry.key.assign(previous->begin(), previous->begin() + duplicate);
    entry.key.insert(entry.key.end(), bytes.begin() + stored_at,
                     bytes.begin() + stored_at + stored);
    if (pad_keys) entry.key.resize(key_length, 0x20);
    node.leaf_entries.push_back(std::move(entry));
    previous = &node.leaf_entries.back().key;
    previous_length = key_length - trailing;
  }
}

}  // namespace

void raise_invalid_cdx(const std::string& message) {
  throw std::runtime_error("invalid CDX: " + message);
}

uint16_t read_cdx_u16(CdxByteView bytes, uint64_t offset) {
  if (!fits(bytes, offset, 2)) raise_invalid_cdx("u16 outside file");
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

uint32_t read_cdx_u32(CdxByteView bytes, uint64_t offset) {
  if (!fits(bytes, offset, 4)) raise_invalid_cdx("u32 outside file");
  return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

uint32_t read_cdx_be32(CdxByteView bytes, uint64_t offset) {
  if (!fits(bytes, offset, 4)) raise_invalid_cdx("be32 outside file");
  return (static_cast<uint32_t>(bytes[offset]) << 24) |
         (static_cast<uint32_t>(bytes[offset + 1]) << 16) |
         (static_cast<uint32_t>(bytes[offset + 2]) << 8) | static_cast<uint32_t>(bytes[offset + 3]);
}

std::string read_cdx_text(CdxByteView bytes, uint64_t offset, uint64_t length) {
  if (!fits(bytes, offset, length)) raise_invalid_cdx("text outside file");
  uint64_t end = offset + length;
  while (end > offset && (bytes[end - 1] == 0x00 || bytes[end - 1] == 0x20)) --end;
  return std::string(bytes.begin() + offset, bytes.begin() + end);
}

CdxTagHeader parse_cdx_tag_header(CdxByteView bytes, uint64_t offset) {
  if (!fits(bytes, offset, kCdxHeaderSize)) raise_invalid_cdx("header outside file");
  CdxTagHeader header;
  header.root = read_cdx_u32(bytes, offset);
  header.key_length = read_cdx_u16(bytes, offset + 12);
  header.options = bytes[offset + 14];
  if ((header.options & kCdxOptionCompound) == 0) raise_invalid_cdx("not compound header");
  header.descending = read_cdx_u16(bytes, offset + 502) != 0;
  const uint32_t filter_length = read_cdx_u16(bytes, offset + 506);
  const uint32_t key_length = read_cdx_u16(bytes, offset + 510);
  if (filter_length + key_length > 512) raise_invalid_cdx("expression pool outside header");
  header.key_expression = read_cdx_text(bytes, offset + 512, key_length);
  if (header.options & kCdxOptionFilter) {
    header.filter_expression = read_cdx_text(bytes, offset + 512 + key_length, filter_length);
  }
  return header;
}

CdxNode parse_cdx_node(CdxByteView bytes, uint64_t offset, const CdxTagHeader& header,
                       bool pad_keys) {
  if (!fits(bytes, offset, kCdxPageSize)) raise_invalid_cdx("node outside file");
  const uint16_t attributes = read_cdx_u16(bytes, offset);
  if (attributes >= 8) raise_invalid_cdx("node attributes");
  const uint16_t count = read_cdx_u16(bytes, offset + 2);
  CdxNode node;
  node.right_sibling = static_cast<int32_t>(read_cdx_u32(bytes, offset + 8));
  node.left_sibling = static_cast<int32_t>(read_cdx_u32(bytes, offset + 4));
  if (node.right_sibling < -1 || node.left_sibling < -1) raise_invalid_cdx("node sibling");
  node.is_leaf = (attributes & 0x02) != 0;
  if (node.is_leaf) {
    parse_leaf(bytes, offset, count, header.key_length, pad_keys, node);
  } else {
    parse_interior(bytes, offset, count, header.key_length, node);
  }
  return node;
}

uint16_t cdx_collation_weight(uint8_t byte) { return kWeights[byte]; }

int compare_cdx_keys(CdxByteView a, CdxByteView b, size_t width) {
  const size_t common = std::min({a.size(), b.size(), width});
  size_t i = 0;
  while (i < common && a[i] == b[i]) ++i;
  for (; i < width; ++i) {
    const uint8_t x = byte_or_space(a, i);
    const uint8_t y = byte_or_space(b, i);
    if (x == y) continue;
    return kWeights[x] < kWeights[y] ? -1 : 1;
  }
  return 0;
}

int compare_cdx_prefix(CdxByteView stored, CdxByteView prefix) {
  return compare_cdx_keys(stored, prefix, prefix.size());
}

bool cdx_tag_name_matches(std::string_view name, std::string_view wanted) {
  if (name.size() != wanted.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (ascii_upper(name[i]) != ascii_upper(wanted[i])) return false;
  }
  return true;
}

std::string normalize_cdx_expression(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x20 || (byte >= 0x09 && byte <= 0x0D)) continue;
    out.push_back(ascii_upper(c));
  }
  return out;
}

std::vector<CdxDirectoryEntry> walk_cdx_directory(const CdxNodeReader& read_node,
                                                  const CdxTagHeader& directory,
                                                  uint64_t page_bound) {
  uint32_t page = directory.root;
  CdxPageWalk walk(page, page_bound, "directory node cycle");
  while (true) {
    const CdxNode node = read_node(page);
    if (node.is_leaf) break;
    if (node.interior_entries.empty()) raise_invalid_cdx("empty directory interior");
    page = node.interior_entries.front().child;
    walk.visit(page);
  }

  // The leaf chain goes on counting the pages of the descent.
  walk.continue_as("directory leaf cycle");
  std::vector<CdxDirectoryEntry> entries;
  while (true) {
    const CdxNode node = read_node(page);
    if (!node.is_leaf) raise_invalid_cdx("directory leaf expected");
    for (const CdxLeafEntry& leaf : node.leaf_entries) {
      entries.push_back({read_cdx_text(leaf.key, 0, leaf.key.size()), leaf.record});
    }
    if (node.right_sibling == -1) return entries;
    page = static_cast<uint32_t>(node.right_sibling);
    walk.visit(page);
  }
}

}  // namespace pelmora77::database
