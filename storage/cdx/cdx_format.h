// The compound index (CDX) layout shared by the readers, the writer and the page patcher:
// 512-byte pages, 1024-byte tag headers, the tag directory (a tree keyed by tag name), interior
// and leaf node pages with packed leaf keys, the collation of keys and every check a page must
// pass before anything uses it. Every integrity failure is a std::runtime_error whose text is
// "invalid CDX: " followed by the message; no parser reads outside the buffer it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::database {

inline constexpr uint32_t kCdxPageSize = 512;
inline constexpr uint32_t kCdxHeaderSize = 1024;
inline constexpr uint32_t kCdxLeafArea = 488;
inline constexpr uint32_t kCdxInteriorArea = 500;

inline constexpr uint8_t kCdxOptionUnique = 0x01;
inline constexpr uint8_t kCdxOptionFilter = 0x08;
inline constexpr uint8_t kCdxOptionCompact = 0x20;
inline constexpr uint8_t kCdxOptionCompound = 0x40;

using CdxKey = std::vector<uint8_t>;
using CdxByteView = std::span<const uint8_t>;

struct CdxTagHeader {
  uint32_t root = 0;
  uint16_t key_length = 0;
  uint8_t options = 0;
  bool descending = false;
  std::string key_expression;
  std::string filter_expression;  // empty unless options has the filter bit
};

struct CdxDirectoryEntry {
  std::string name;
  uint32_t header_offset = 0;
};

struct CdxLeafEntry {
  CdxKey key;
  uint32_t record = 0;  // DBF record number, counted from 1

  bool operator==(const CdxLeafEntry&) const = default;
};

struct CdxInteriorEntry {
  CdxKey key;  // exactly key-length bytes: upper bound of the child's subtree
  uint32_t child = 0;
};

struct CdxNode {
  bool is_leaf = false;
  int32_t left_sibling = -1;
  int32_t right_sibling = -1;
  std::vector<CdxLeafEntry> leaf_entries;
  std::vector<CdxInteriorEntry> interior_entries;
};

[[noreturn]] void raise_invalid_cdx(const std::string& message);

// Little-endian and big-endian field reads, bounds-checked against the buffer.
uint16_t read_cdx_u16(CdxByteView bytes, uint64_t offset);
uint32_t read_cdx_u32(CdxByteView bytes, uint64_t offset);
uint32_t read_cdx_be32(CdxByteView bytes, uint64_t offset);

// The bytes at [offset, offset + length) without trailing 0x00 and 0x20 bytes.
std::string read_cdx_text(CdxByteView bytes, uint64_t offset, uint64_t length);

CdxTagHeader parse_cdx_tag_header(CdxByteView bytes, uint64_t offset);

// pad_keys false: leaf keys without their trailing spaces (the readers); true: every key of
// exactly key-length bytes (tree patching).
CdxNode parse_cdx_node(CdxByteView bytes, uint64_t offset, const CdxTagHeader& header,
                       bool pad_keys);

// Collation weight of one key byte (Windows-1251 with Ё, ё and № moved to their letters).
uint16_t cdx_collation_weight(uint8_t byte);

// a against b over width positions; a position beyond a key counts as a space.
int compare_cdx_keys(CdxByteView a, CdxByteView b, size_t width);

// A stored key against a search prefix over the prefix's length; 0: the key begins with it.
int compare_cdx_prefix(CdxByteView stored, CdxByteView prefix);

// ASCII case-insensitive equality of tag names (lengths must be equal).
bool cdx_tag_name_matches(std::string_view name, std::string_view wanted);

// White space removed and ASCII letters upper-cased: the form in which tag names, key and
// filter expressions are compared with an expected shape.
std::string normalize_cdx_expression(std::string_view text);

// Lists the tags of the directory in directory order. read_node(page) returns the parsed node
// at a page offset; page_bound limits how many pages a walk may visit.
using CdxNodeReader = std::function<CdxNode(uint32_t page)>;
std::vector<CdxDirectoryEntry> walk_cdx_directory(const CdxNodeReader& read_node,
                                                  const CdxTagHeader& directory,
                                                  uint64_t page_bound);

}  // namespace pelmora77::database
