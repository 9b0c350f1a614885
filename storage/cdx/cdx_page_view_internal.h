// A CDX node page read in place: the header fields, the fixed-width interior entries and a
// cursor that unpacks the compressed leaf entries one at a time into a buffer of its own. Every
// check of the page layout (cdx_format.h) is made here, with the same messages and in the same
// order as the node parser, which is built on this view; the readers search pages through it
// without building node objects, and the reader cache holds pages in this raw form. Internal to
// the CDX code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "storage/cdx/cdx_format.h"

namespace pelmora77::database {

using CdxPageBytes = std::array<uint8_t, kCdxPageSize>;

// The longest key a sound leaf entry can unpack to without its trailing spaces: a duplicate
// count and a stored part, the first at most 255 (its mask is one byte), the second at most the
// entry area.
inline constexpr size_t kCdxLeafKeyCapacity = 255 + kCdxLeafArea;

class CdxPageView {
 public:
  // Checks the node header: attributes, siblings and the entry count of the body ("node
  // attributes", "node sibling", "interior entries", "leaf packed entries"). Leaf entries are
  // checked as a cursor unpacks them, or all at once by check_leaf_entries.
  CdxPageView(const uint8_t* page, uint16_t key_length);

  // No page: not a leaf, no entries, no siblings.
  CdxPageView() = default;

  // A page whose header and entries were checked before with this key length (a page held by
  // the reader cache).
  static CdxPageView trusted(const uint8_t* page, uint16_t key_length);

  bool is_leaf() const { return is_leaf_; }
  int32_t left_sibling() const { return left_; }
  int32_t right_sibling() const { return right_; }
  uint16_t count() const { return count_; }
  uint16_t key_length() const { return key_length_; }
  const uint8_t* bytes() const { return page_; }

  // Interior entry i: key_length key bytes and the child's page offset.
  CdxByteView interior_key(size_t i) const {
    return {page_ + 12 + i * (key_length_ + 8u), key_length_};
  }
  uint32_t interior_child(size_t i) const;

  // Unpacks every leaf entry, raising the first entry failure of the page.
  void check_leaf_entries() const;

 private:
  void read_header();

  const uint8_t* page_ = nullptr;
  uint16_t key_length_ = 0;
  uint16_t count_ = 0;
  bool is_leaf_ = false;
  int32_t left_ = -1;
  int32_t right_ = -1;
};

// Walks the entries of a leaf page in page order. The key is rebuilt from the previous key's
// shared bytes and the entry's stored bytes, without its trailing spaces.
class CdxLeafCursor {
 public:
  explicit CdxLeafCursor(const CdxPageView& page);

  // Unpacks the next entry; false after the last. Raises "leaf key compression", "leaf key
  // bytes" or "leaf key prefix" for a damaged entry.
  bool next();

  uint32_t record() const { return record_; }
  // Leading bytes the key shares with the previous key of the page (0 for the first).
  uint32_t shared() const { return shared_; }
  CdxByteView key() const { return {key_.data(), key_size_}; }

 private:
  const uint8_t* page_;
  uint16_t key_length_;
  uint16_t remaining_;
  uint32_t record_mask_;
  uint8_t duplicate_mask_;
  uint8_t trailing_mask_;
  uint8_t record_bits_;
  uint8_t duplicate_bits_;
  uint8_t width_;
  uint32_t packed_at_ = 24;
  uint32_t space_ = kCdxLeafArea;
  uint32_t record_ = 0;
  uint32_t shared_ = 0;
  size_t key_size_ = 0;
  std::array<uint8_t, kCdxLeafKeyCapacity> key_;
};

}  // namespace pelmora77::database
