// CDX node pages read in place (cdx_page_view_internal.h): the checks of the node header and of
// each packed leaf entry, in the order the node parser has always made them.
#include "storage/cdx/cdx_page_view_internal.h"

#include <cstring>

namespace pelmora77::database {

namespace {

uint16_t u16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t u32_at(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t shift_right(uint64_t value, unsigned bits) { return bits >= 64 ? 0 : value >> bits; }

}  // namespace

CdxPageView::CdxPageView(const uint8_t* page, uint16_t key_length)
    : page_(page), key_length_(key_length) {
  read_header();
  if (u16_at(page_) >= 8) raise_invalid_cdx("node attributes");
  if (right_ < -1 || left_ < -1) raise_invalid_cdx("node sibling");
  if (!is_leaf_) {
    if (key_length_ == 0 || count_ > kCdxInteriorArea / (key_length_ + 8u)) {
      raise_invalid_cdx("interior entries");
    }
    return;
  }
  const uint8_t width = page_[23];
  if (width == 0 || width > 8 || count_ > kCdxLeafArea / width) {
    raise_invalid_cdx("leaf packed entries");
  }
}

CdxPageView CdxPageView::trusted(const uint8_t* page, uint16_t key_length) {
  CdxPageView view;
  view.page_ = page;
  view.key_length_ = key_length;
  view.read_header();
  return view;
}

void CdxPageView::read_header() {
  is_leaf_ = (u16_at(page_) & 0x02) != 0;
  count_ = u16_at(page_ + 2);
  right_ = static_cast<int32_t>(u32_at(page_ + 8));
  left_ = static_cast<int32_t>(u32_at(page_ + 4));
}

uint32_t CdxPageView::interior_child(size_t i) const {
  const uint8_t* at = page_ + 12 + i * (key_length_ + 8u) + key_length_ + 4;
  return (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
         (static_cast<uint32_t>(at[2]) << 8) | static_cast<uint32_t>(at[3]);
}

void CdxPageView::check_leaf_entries() const {
  CdxLeafCursor cursor(*this);
  while (cursor.next()) {
  }
}

CdxLeafCursor::CdxLeafCursor(const CdxPageView& page)
    : page_(page.bytes()),
      key_length_(page.key_length()),
      remaining_(page.count()),
      record_mask_(u32_at(page_ + 14)),
      duplicate_mask_(page_[18]),
      trailing_mask_(page_[19]),
      record_bits_(page_[20]),
      duplicate_bits_(page_[21]),
      width_(page_[23]) {}

bool CdxLeafCursor::next() {
  if (remaining_ == 0) return false;
  --remaining_;
  // The view checked that count x width packed bytes fit the entry area.
  uint64_t value = 0;
  for (unsigned k = 0; k < width_; ++k) {
    value |= static_cast<uint64_t>(page_[packed_at_ + k]) << (8 * k);
  }
  packed_at_ += width_;
  record_ = static_cast<uint32_t>(value) & record_mask_;
  const uint64_t after_record = shift_right(value, record_bits_);
  const uint32_t duplicate = static_cast<uint32_t>(after_record) & duplicate_mask_;
  const uint32_t trailing =
      static_cast<uint32_t>(shift_right(after_record, duplicate_bits_)) & trailing_mask_;
  if (duplicate + trailing > key_length_) raise_invalid_cdx("leaf key compression");
  const uint32_t stored = key_length_ - trailing - duplicate;
  if (stored > space_) raise_invalid_cdx("leaf key bytes");
  space_ -= stored;
  if (duplicate > key_size_) raise_invalid_cdx("leaf key prefix");
  // duplicate <= 255 and stored <= 488, so the key fits the buffer; the stored bytes lie inside
  // the entry area because space never grows.
  std::memcpy(key_.data() + duplicate, page_ + 24 + space_, stored);
  shared_ = duplicate;
  key_size_ = duplicate + stored;
  return true;
}

}  // namespace pelmora77::database
