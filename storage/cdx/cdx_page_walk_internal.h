// The guard every walk over CDX node pages runs under: a descent from a root through interior
// pages, or a walk along a chain of sibling leaves. It remembers the pages the walk has visited
// and fails with "invalid CDX: <message>" when the walk comes back to one of them or has visited
// more pages than the file can hold, so that a damaged file whose pages point in a loop fails
// instead of hanging. Internal to the CDX code.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "storage/cdx/cdx_format.h"

namespace pelmora77::database {

class CdxPageWalk {
 public:
  // Starts at `first` (counted as visited). `page_bound` is the most pages the walk may visit;
  // `message` names the failure a cycle raises.
  CdxPageWalk(uint32_t first, uint64_t page_bound, const char* message)
      : bound_(page_bound), message_(message) {
    visit(first);
  }

  // Moves the walk to `page`; raises the walk's message when it was visited before or the walk
  // has gone past its bound.
  void visit(uint32_t page) {
    if (!insert(page) || count() > bound_) raise_invalid_cdx(message_);
  }

  // A walk that goes on from where another phase stopped (down to the leaves, then along them)
  // keeps its visited pages and fails with the next phase's message.
  void continue_as(const char* message) { message_ = message; }

 private:
  // Most descents visit a handful of pages: those are kept inline and searched in order, and
  // only a long walk (a leaf chain) spills into the hash set.
  static constexpr size_t kInline = 16;

  uint64_t count() const { return inline_count_ + spilled_.size(); }

  bool insert(uint32_t page) {
    const auto end = inline_.begin() + inline_count_;
    if (std::find(inline_.begin(), end, page) != end) return false;
    if (inline_count_ < kInline) {
      inline_[inline_count_++] = page;
      return true;
    }
    return spilled_.insert(page).second;
  }

  uint64_t bound_;
  const char* message_;
  std::array<uint32_t, kInline> inline_{};
  size_t inline_count_ = 0;
  std::unordered_set<uint32_t> spilled_;
};

}  // namespace pelmora77::database
