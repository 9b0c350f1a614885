#include "storage/cdx/cdx_format.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "storage/cdx/cdx_page_view_internal.h"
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
  const CdxPageView view(bytes.data() + offset, header.key_length);
  CdxNode node;
  node.is_leaf = view.is_leaf();
  node.left_sibling = view.left_sibling();
  node.right_sibling = view.right_sibling();
  if (!node.is_leaf) {
    node.interior_entries.reserve(view.count());
    for (size_t i = 0; i < view.count(); ++i) {
      const CdxByteView key = view.interior_key(i);
      node.interior_entries.push_back({CdxKey(key.begin(), key.end()), view.interior_child(i)});
    }
    return node;
  }
  node.leaf_entries.reserve(view.count());
  CdxLeafCursor cursor(view);
  while (cursor.next()) {
    CdxLeafEntry entry;
    entry.record = cursor.record();
    const CdxByteView key = cursor.key();
    entry.key.reserve(pad_keys ? header.key_length : key.size());
    entry.key.assign(key.begin(), key.end());
    if (pad_keys) entry.key.resize(header.key_length, 0x20);
    node.leaf_entries.push_back(std::move(entry));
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
