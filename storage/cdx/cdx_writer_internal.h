// The writer's building blocks that the page patcher shares: leaf packing, tree planning, page
// encoding and bounds-checked byte stores. Not part of the storage library's interface.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/cdx/cdx_format.h"
#include "storage/cdx/cdx_writer.h"

namespace pelmora77::platform {
class OsFile;
}  // namespace pelmora77::platform

namespace pelmora77::database {

struct CdxLeafPacking {
  uint8_t record_bits = 0;
  uint8_t duplicate_bits = 0;
  uint8_t trailing_bits = 0;
  uint8_t entry_bytes = 0;
  uint32_t record_mask = 0;
  uint8_t duplicate_mask = 0;
  uint8_t trailing_mask = 0;
};

struct CdxPlannedNode {
  bool is_leaf = false;
  std::vector<CdxLeafEntry> leaf_entries;
  std::vector<uint32_t> children;
  CdxKey last_key;
  uint32_t last_record = 0;
  uint32_t page = 0;
};

struct CdxTreePlan {
  std::vector<CdxPlannedNode> nodes;
  uint32_t root = 0;
};

CdxLeafPacking cdx_leaf_packing(uint16_t key_length, uint32_t max_record);
bool cdx_leaf_fits(const std::vector<CdxLeafEntry>& entries, uint16_t key_length,
                   const CdxLeafPacking& packing);
std::vector<uint32_t> plan_cdx_leaves(const std::vector<CdxLeafEntry>& entries,
                                      uint16_t key_length);
std::vector<uint32_t> split_cdx_evenly(uint32_t count, uint32_t capacity);
CdxTreePlan build_cdx_tree(std::vector<CdxLeafEntry> entries, uint16_t key_length);
void assign_cdx_pages(CdxTreePlan& plan, uint64_t& next_page);
void encode_cdx_leaf(std::vector<uint8_t>& page, uint64_t base,
                     const std::vector<CdxLeafEntry>& entries, uint16_t key_length,
                     const CdxLeafPacking& packing);
void write_cdx_nodes(platform::OsFile& output, const CdxTreePlan& plan, uint16_t key_length);
void finish_cdx_header(std::vector<uint8_t>& bytes, uint64_t offset, bool bump_version);

// Bounds-checked stores and loads on a byte vector.
void store_cdx_u32_le(std::vector<uint8_t>& bytes, uint64_t offset, uint32_t value);
void store_cdx_u32_be(std::vector<uint8_t>& bytes, uint64_t offset, uint32_t value);
void store_cdx_u16_le(std::vector<uint8_t>& bytes, uint64_t offset, uint16_t value);
uint32_t load_cdx_u32_le(const std::vector<uint8_t>& bytes, uint64_t offset);
uint32_t load_cdx_u32_be(const std::vector<uint8_t>& bytes, uint64_t offset);

}  // namespace pelmora77::database
