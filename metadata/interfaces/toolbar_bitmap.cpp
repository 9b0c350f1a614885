// Header check of toolbar atlases and other configuration pictures. The headers are the standard
// 14-byte file header followed by an info header of 40 bytes or one of its longer versions; all
// fields read here lie in the first 54 bytes.
#include "metadata/interfaces/toolbar_bitmap.h"

#include <cstdint>

#include "core/failure.h"

namespace pelmora77::interface_layout {
namespace {

constexpr uint64_t file_header_size = 14;
constexpr uint64_t both_headers_size = 54;
constexpr int64_t max_side = 1048576;
constexpr uint64_t max_palette_entries = 65536;
constexpr uint32_t compression_none = 0;
constexpr uint32_t compression_bit_fields = 3;
constexpr uint64_t slot_width = 16;
constexpr uint32_t min_atlas_rows = 15;

[[noreturn]] void fail(const char* code) { throw Failure(code); }

bool accepted_info_header(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

bool accepted_depth(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool accepted_compression(uint32_t compression, uint16_t bits) {
  if (compression == compression_none) return true;
  return compression == compression_bit_fields && (bits == 16 || bits == 32);
}

}  // namespace

uint16_t image_u16_at(std::span<const uint8_t> bytes, uint64_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 2) fail("image_truncated");
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

uint32_t image_u32_at(std::span<const uint8_t> bytes, uint64_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 4) fail("image_truncated");
  return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

BitmapGeometry decode_toolbar_bitmap(std::span<const uint8_t> bytes, uint32_t offset, bool exact,
                                     uint32_t slot_count) {
  if (offset > bytes.size()) fail("bitmap_header_invalid");
  const uint64_t avail = bytes.size() - offset;
  if (avail < both_headers_size || bytes[offset] != 'B' || bytes[offset + 1] != 'M') {
    fail("bitmap_header_invalid");
  }
  const std::span<const uint8_t> image = bytes.subspan(offset);
  const uint32_t data_offset = image_u32_at(image, 10);
  const uint32_t info_size = image_u32_at(image, 14);
  if (!accepted_info_header(info_size)) fail("bitmap_dib_unsupported");

  const auto width = static_cast<int32_t>(image_u32_at(image, 18));
  const auto height = static_cast<int32_t>(image_u32_at(image, 22));
  const uint16_t planes = image_u16_at(image, 26);
  const uint16_t bits = image_u16_at(image, 28);
  const uint32_t compression = image_u32_at(image, 30);
  const uint32_t image_size = image_u32_at(image, 34);
  const uint32_t colours_used = image_u32_at(image, 46);
  const int64_t rows_signed = height;
  if (width < 1 || width > max_side || height == 0 || rows_signed < -max_side ||
      rows_signed > max_side || planes != 1 || !accepted_depth(bits) ||
      !accepted_compression(compression, bits)) {
    fail("bitmap_geometry_unsupported");
  }
  const auto rows = static_cast<uint64_t>(rows_signed < 0 ? -rows_signed : rows_signed);

  const uint64_t row_size = ((uint64_t{bits} * static_cast<uint64_t>(width) + 31) / 32) * 4;
  const uint64_t pixel_size = row_size * rows;
  uint64_t palette = colours_used;
  if (bits <= 8) {
    const uint64_t full = uint64_t{1} << bits;
    if (palette == 0) palette = full;
    if (palette > full) fail("bitmap_span_invalid");
  }
  if (palette > max_palette_entries) fail("bitmap_span_invalid");
  uint64_t least_offset = file_header_size + info_size + 4 * palette;
  // A 40-byte header keeps the three colour masks of a bit-field image after itself.
  if (compression == compression_bit_fields && info_size == 40) least_offset += 12;
  if (data_offset < least_offset) fail("bitmap_span_invalid");
  if (image_size != 0 && image_size != pixel_size) fail("bitmap_span_invalid");
  if (pixel_size > max_bitmap_pixel_bytes) fail("bitmap_span_invalid");
  // Both terms are below 2^32 and 2^27, so the sum cannot wrap in 64 bits.
  const uint64_t end = uint64_t{data_offset} + pixel_size;
  if (end > avail || (exact && end != avail)) fail("bitmap_span_invalid");
  // Only a sequence of more than 4 GiB can hold such an end; its length would not fit the result.
  if (end > UINT32_MAX) fail("bitmap_span_invalid");

  if (slot_count != 0 &&
      (rows < min_atlas_rows || static_cast<uint64_t>(width) < slot_width * slot_count)) {
    fail("bitmap_atlas_slots_invalid");
  }
  return BitmapGeometry{static_cast<uint32_t>(end), width, static_cast<uint32_t>(rows)};
}

}  // namespace pelmora77::interface_layout
