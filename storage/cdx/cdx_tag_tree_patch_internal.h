// Edits the B-tree of one tag of an existing CDX file in memory and hands back the changed pages
// as patches, without writing anything: removals are flagged in their leaves, insertions are
// routed down in runs and appended, and each changed node is re-encoded once, packed exactly as
// the CDX writer packs the same entries. Nodes that no longer fit split (the first part keeps
// its page, the others take new pages appended after the end of the file), emptied nodes are
// unlinked and abandoned, a split root grows a new root and a root left with one child
// collapses. Free pages are never reused and the file never shrinks. Every source byte is read
// at most once per patch call, through the shared source reader. Failures are "invalid CDX: "
// errors and leave nothing behind. Internal to the CDX code: callers use patch_cdx.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/cdx/cdx_delta_patcher.h"
#include "storage/cdx/cdx_format.h"

namespace pelmora77::database {

struct CdxLeafPacking;

// The source file of one patch call, shared by all its tags: every range is read at most once.
class CdxPatchSource {
 public:
  CdxPatchSource(std::istream& stream, uint64_t size) : stream_(stream), size_(size) {}

  uint64_t size() const { return size_; }

  // The cached bytes of (offset, length), else read and cached; a fresh 512-byte read counts
  // one CDX page on the thread's action record.
  const std::vector<uint8_t>& read(uint64_t offset, uint32_t length, const std::string& message);

  // Moves the source bytes under each patch below the original size into the patch.
  void fill_originals(CdxPatchSet& patch_set);

 private:
  std::istream& stream_;
  uint64_t size_;
  std::optional<uint64_t> position_hint_;
  std::map<std::pair<uint64_t, uint32_t>, std::vector<uint8_t>> cache_;
};

// An interior entry, or a separator a re-encoded node hands up: the greatest key under the
// child, its record and the child's page.
struct CdxBranchEntry {
  CdxKey key;
  uint32_t record = 0;
  uint32_t child = 0;
};

struct CdxPatchNode {
  bool is_leaf = false;
  bool dirty = false;
  int32_t left = -1;
  int32_t right = -1;
  std::vector<CdxLeafEntry> leaf_entries;  // keys padded; insertions appended until re-encoded
  uint32_t inserted = 0;                   // pending insertions at the end of leaf_entries
  std::vector<uint8_t> removed;            // one flag per leaf entry; empty while none
  uint32_t removed_count = 0;
  std::vector<CdxBranchEntry> branch_entries;
};

class CdxTagPatcher {
 public:
  CdxTagPatcher(CdxPatchSource& source, uint32_t& next_free_page, const CdxTagHeader& header,
                CdxPatchSet& patch_set);

  // Applies the changes, appends the tag's page patches and returns the tag's root page.
  uint32_t apply(const CdxTagChanges& changes);

 private:
  using Separators = std::vector<CdxBranchEntry>;
  class PathGuard;

  CdxPatchNode& load_node(uint32_t page);
  std::vector<uint8_t> read_page(uint32_t page);
  std::vector<uint8_t> page_bytes(uint32_t page);
  bool remove(uint32_t page, const CdxLeafEntry& entry, bool tolerant);
  void find_by_record(uint32_t page, uint32_t record, std::vector<CdxLeafEntry>& found);
  void insert(uint32_t page, const std::vector<CdxLeafEntry>& insertions, size_t first,
              size_t last);
  Separators materialize(uint32_t page);
  Separators serialize(uint32_t page, CdxPatchNode node);
  void encode_page(uint32_t page, CdxPatchNode node, const CdxLeafPacking* packing);
  void set_sibling(int32_t page, uint32_t field, int32_t value);
  uint32_t take_new_page();
  uint32_t finish_root(uint32_t root, Separators separators);
  size_t route(const CdxPatchNode& node, const CdxLeafEntry& entry) const;
  bool entry_less(const CdxKey& a_key, uint32_t a_record, const CdxKey& b_key,
                  uint32_t b_record) const;
  void collect_patches();

  CdxPatchSource& source_;
  uint32_t& next_free_page_;
  CdxTagHeader header_;
  CdxPatchSet& patch_set_;
  std::map<uint32_t, std::vector<uint8_t>> modified_;
  std::map<uint32_t, CdxPatchNode> nodes_;
  std::vector<uint32_t> path_;
};

}  // namespace pelmora77::database
